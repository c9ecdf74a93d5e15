#!/usr/bin/env python3
"""Checks that every alerting rule has a `runbook` annotation naming a heading of the README.

usage: check-runbooks.py ALERTS.yml README.md"""
import re
import sys


def anchor(heading):
    """The anchor a Markdown renderer gives a heading: lower case, punctuation dropped, blanks as '-'."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        with open(sys.argv[1], encoding="utf-8") as f:
            rules = f.read()
        with open(sys.argv[2], encoding="utf-8") as f:
            readme = f.read()
    except OSError as error:
        sys.exit(f"FAIL: {error}")
    anchors = {anchor(m) for m in re.findall(r"^#+ (.+)$", readme, re.MULTILINE)}
    # The text of each rule: from its `- alert:` line to the next one.
    parts = re.split(r"^\s*- alert:\s*", rules, flags=re.MULTILINE)[1:]
    problems = []
    if not parts:
        problems.append(f"no alerting rule in {sys.argv[1]}")
    for part in parts:
        name = part.split("\n", 1)[0].strip()
        runbooks = re.findall(r"^\s*runbook:\s*README\.md#(\S+)\s*$", part, re.MULTILINE)
        if len(runbooks) != 1:
            problems.append(f"{name}: needs one `runbook: README.md#anchor` annotation, has {len(runbooks)}")
        elif runbooks[0] not in anchors:
            problems.append(f"{name}: the README has no heading for #{runbooks[0]}")
    for problem in problems:
        print("FAIL:", problem)
    if problems:
        sys.exit(1)
    print(f"every rule's runbook is a heading of {sys.argv[2]}")


if __name__ == "__main__":
    main()
