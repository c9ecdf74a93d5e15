"""What the end-to-end monitoring checks share: free ports on 127.0.0.1, Shift-JIS files with CR LF,
HTTP straight to 127.0.0.1, Prometheus' API, waiting on a probe while watching the processes, and
stopping them. A failure prints the tail of every error log named in LOGS and exits 1."""
import json
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.parse
import urllib.request

PATIENCE_S = 60
SKIPPED = 77

LOGS = []  # the processes' error output, shown on failure


def fail(message):
    for log in LOGS:
        if log.exists():
            print(f"--- {log.name}:", log.read_text(errors="replace")[-3000:], sep="\n")
    print("FAIL:", message)
    sys.exit(1)


def free_ports(kind, count):
    """Distinct free ports: every probe socket stays bound until all are taken."""
    probes = []
    try:
        for _ in range(count):
            s = socket.socket(socket.AF_INET, kind)
            s.bind(("127.0.0.1", 0))
            probes.append(s)
        return [s.getsockname()[1] for s in probes]
    finally:
        for s in probes:
            s.close()


def write_lines(path, lines):
    path.write_bytes("".join(line + "\r\n" for line in lines).encode("cp932"))


# Straight to 127.0.0.1, whatever proxy the environment names.
DIRECT = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def get(url):
    with DIRECT.open(url, timeout=5) as answer:
        return answer.read().decode("utf-8")


def prometheus_api(port, path, **query):
    url = f"http://127.0.0.1:{port}/api/v1/{path}"
    if query:
        url += "?" + urllib.parse.urlencode(query)
    try:
        return json.loads(get(url))
    except urllib.error.HTTPError as error:  # Prometheus answers a bad query with 400 and a JSON body
        return json.loads(error.read().decode("utf-8"))


def wait_for(what, probe, processes, patience=PATIENCE_S, describe=None):
    """Polls probe until it answers something true; on failure says what `describe` finds then."""
    deadline = time.monotonic() + patience
    last = None
    while time.monotonic() < deadline:
        for name, process in processes.items():
            if process.poll() is not None:
                fail(f"{name} ended (exit {process.returncode}) while waiting for {what}")
        try:
            last = probe()
            if last:
                return last
        except (OSError, ValueError, KeyError) as error:  # not up yet, or not ready to answer
            last = repr(error)
        time.sleep(0.5)
    if describe:
        try:
            last = describe()
        except (OSError, ValueError, KeyError) as error:
            last = repr(error)
    fail(f"no {what} within {patience} s (last: {last})")


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
