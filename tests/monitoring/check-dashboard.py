#!/usr/bin/env python3
"""Checks the shipped Grafana dashboard: its variables, every panel's data source, the variables its
texts use, unique panel ids, metric names the station writes, and every query as PromQL (each one
becomes a recording rule that `promtool check rules` parses).

usage: check-dashboard.py DASHBOARD.json METRICS_SOURCE_FOLDER [PROMTOOL]"""
import json
import pathlib
import re
import subprocess
import sys
import tempfile

# Grafana's own variables the queries may use, with a concrete value for the PromQL check.
BUILTIN_VALUES = {"__rate_interval": "1m", "__interval": "1m", "__range": "1h", "__range_s": "3600"}
VARIABLE_USE = re.compile(r"\$\{(\w+)(?::\w+)?\}|\[\[(\w+)\]\]|\$(\w+)")
METRIC_NAME = re.compile(r"\b(zotowl_[a-z_]+)\b")


def panels_of(dashboard):
    for panel in dashboard.get("panels", []):
        yield panel
        yield from panel.get("panels", [])  # panels folded into a row


def strings_in(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for item in value.values():
            yield from strings_in(item)
    elif isinstance(value, list):
        for item in value:
            yield from strings_in(item)


def with_values(expr, values):
    return VARIABLE_USE.sub(lambda m: values.get(next(g for g in m.groups() if g), "x"), expr)


def refers_to_variable(datasource, name):
    uid = datasource.get("uid") if isinstance(datasource, dict) else datasource
    return uid in ("$" + name, "${" + name + "}")


def check(dashboard, station_metrics):
    problems = []
    variables = {v.get("name"): v for v in dashboard.get("templating", {}).get("list", [])}
    source_variable = next((n for n, v in variables.items() if v.get("type") == "datasource"), None)
    if source_variable is None or variables[source_variable].get("query") != "prometheus":
        problems.append("no Prometheus data source variable")
        source_variable = "datasource"  # what the messages below then name
    station = variables.get("station")
    if station is None or "zotowl_monitoring" not in json.dumps(station.get("query")):
        problems.append("no station variable drawn from zotowl_monitoring")
    elif not refers_to_variable(station.get("datasource"), source_variable):
        problems.append("the station variable does not query the data source variable")

    for text in strings_in(dashboard):
        for m in VARIABLE_USE.finditer(text):
            name = next(g for g in m.groups() if g)
            if name not in variables and name not in BUILTIN_VALUES:
                problems.append(f"undefined variable ${name} in: {text}")

    ids = {}
    queries = []
    for panel in panels_of(dashboard):
        title = panel.get("title", "?")
        if panel.get("type") == "row":
            continue
        if "id" not in panel:
            problems.append(f"panel '{title}' has no id")
        elif panel["id"] in ids:
            problems.append(f"panel id {panel['id']} used by '{ids[panel['id']]}' and '{title}'")
        else:
            ids[panel["id"]] = title
        if not refers_to_variable(panel.get("datasource"), source_variable):
            problems.append(f"panel '{title}' does not use the data source variable")
        if not panel.get("targets"):
            problems.append(f"panel '{title}' has no query")
        for target in panel.get("targets", []):
            where = f"panel '{title}' query {target.get('refId', '?')}"
            if "datasource" in target and not refers_to_variable(target["datasource"], source_variable):
                problems.append(f"{where} does not use the data source variable")
            expr = target.get("expr", "")
            if not expr.strip():
                problems.append(f"{where} has no expression")
                continue
            for name in METRIC_NAME.findall(expr):
                if name not in station_metrics:
                    problems.append(f"{where} uses {name}, which the station does not write")
            queries.append((where, expr))
    return problems, queries


def promql_problems(queries, promtool):
    values = dict(BUILTIN_VALUES, station="st1:8080", datasource="prometheus")
    rules = [{"record": f"dashboard:query_{i}", "expr": with_values(expr, values)}
             for i, (_, expr) in enumerate(queries)]
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "dashboard-queries.yml"
        # JSON is YAML: the rules file is written with the json module.
        path.write_text(json.dumps({"groups": [{"name": "dashboard", "rules": rules}]}, ensure_ascii=False, indent=1))
        run = subprocess.run([promtool, "check", "rules", str(path)], capture_output=True, text=True)
    if run.returncode == 0:
        return []
    report = run.stdout + run.stderr
    listing = "\n".join(f"  dashboard:query_{i}: {where}" for i, (where, _) in enumerate(queries))
    return [f"promtool rejects a query:\n{report}\nqueries:\n{listing}"]


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    dashboard_path, source_folder = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    promtool = sys.argv[3] if len(sys.argv) == 4 else "promtool"
    try:
        dashboard = json.loads(dashboard_path.read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        sys.exit(f"FAIL: cannot read {dashboard_path}: {error}")
    station_metrics = set()
    for source in source_folder.glob("*.cpp"):
        station_metrics.update(re.findall(r'"(zotowl_[a-z_]+)', source.read_text(encoding="utf-8")))
    if not station_metrics:
        sys.exit(f"FAIL: no metric names found in {source_folder}")
    problems, queries = check(dashboard, station_metrics)
    if not problems:
        problems = promql_problems(queries, promtool)
    for problem in problems:
        print("FAIL:", problem)
    if problems:
        sys.exit(1)
    print(f"{dashboard_path.name}: {len(queries)} queries parse, variables and data sources are consistent")


if __name__ == "__main__":
    main()
