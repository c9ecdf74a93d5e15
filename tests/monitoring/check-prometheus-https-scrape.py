#!/usr/bin/env python3
"""End to end: the built station serves /metrics over HTTPS with basic authentication on 127.0.0.1
(a web configuration file, certificates made here with openssl), and a real Prometheus scrapes it:
the target with the right password is up (up == 1), the one with a wrong password is down
(up == 0) while the station's failure counter moves.

usage: check-prometheus-https-scrape.py STATION
Exits 77 (skipped) when prometheus or openssl is not installed."""
import json
import os
import pathlib
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import urllib.request
import base64

from monitoringrig import LOGS, SKIPPED, fail, free_ports, prometheus_api, stop, wait_for, write_lines

PASSWORD = "s3cret-scrape"


def make_certificates(folder):
    script = """set -e
ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
openssl req -x509 $ec -keyout ca.key -out ca.crt -days 2 -subj /CN=test-ca 2>/dev/null
openssl req $ec -keyout server.key -out server.csr -subj /CN=127.0.0.1 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\\n' > server.ext
openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -out server.crt -extfile server.ext 2>/dev/null
"""
    subprocess.run(["sh", "-c", script], cwd=folder, check=True)


def bcrypt_hash(password):
    """A cost-10 bcrypt hash from the system's crypt library."""
    import ctypes
    import ctypes.util
    library = ctypes.CDLL(ctypes.util.find_library("crypt"))
    library.crypt_gensalt.restype = ctypes.c_char_p
    library.crypt_gensalt.argtypes = [ctypes.c_char_p, ctypes.c_ulong, ctypes.c_char_p, ctypes.c_int]
    library.crypt.restype = ctypes.c_char_p
    library.crypt.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    salt = library.crypt_gensalt(b"$2b$", 10, None, 0)
    return library.crypt(password.encode(), salt).decode()


def https_metrics(port, ca_file, password):
    context = ssl.create_default_context(cafile=str(ca_file))
    request = urllib.request.Request(f"https://127.0.0.1:{port}/metrics")
    request.add_header("Authorization", "Basic " + base64.b64encode(f"prometheus:{password}".encode()).decode())
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}), urllib.request.HTTPSHandler(context=context))
    with opener.open(request, timeout=5) as answer:
        return answer.read().decode("utf-8")


def failures_counted(port, ca_file):
    for line in https_metrics(port, ca_file, PASSWORD).splitlines():
        if line.startswith("zotowl_http_auth_failures_total "):
            return float(line.split()[1])
    return None


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    station_exe = sys.argv[1]
    prometheus_exe = shutil.which("prometheus")
    if prometheus_exe is None or shutil.which("openssl") is None:
        print("SKIP: prometheus or openssl is not installed (scripts/install-deps installs them)")
        sys.exit(SKIPPED)

    with tempfile.TemporaryDirectory() as temp:
        folder = pathlib.Path(temp)
        make_certificates(folder)
        (udp_port,) = free_ports(socket.SOCK_DGRAM, 1)
        http_port, prometheus_port = free_ports(socket.SOCK_STREAM, 2)
        (folder / "web.yml").write_text(
            "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
            f"basic_auth_users:\n  prometheus: '{bcrypt_hash(PASSWORD)}'\n")
        base = folder / "zotowl"
        log_dir = folder / "log"
        log_dir.mkdir()
        write_lines(base.with_suffix(".Ini"),
                    ["[LOG]", f"DIR={log_dir}", "[SYSTEM]", f"PORT={udp_port}", "[SYSLOG]", "SAVE=1",
                     "[START]", "AUTO=1", "WINDOW=0",
                     "[HTTP]", "ENABLE=1", "ADDRESS=127.0.0.1", f"PORT={http_port}", "WEB_CONFIG=web.yml"])
        (folder / "right").write_text(PASSWORD)
        (folder / "wrong").write_text("not-the-password")
        runtime = folder / "runtime"
        runtime.mkdir(mode=0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=str(runtime))
        env.pop("QT_QPA_PLATFORM", None)

        def job(name, password_file):
            return {"job_name": name, "scheme": "https",
                    "tls_config": {"ca_file": str(folder / "ca.crt")},
                    "basic_auth": {"username": "prometheus", "password_file": str(folder / password_file)},
                    "static_configs": [{"targets": [f"127.0.0.1:{http_port}"]}]}

        config = folder / "prometheus.yml"
        config.write_text(json.dumps({
            "global": {"scrape_interval": "1s", "evaluation_interval": "1s"},
            "scrape_configs": [job("zotowl_right", "right"), job("zotowl_wrong", "wrong")],
        }))
        processes = {}
        LOGS.extend([folder / "station.err", folder / "prometheus.err"])
        try:
            processes["the station"] = subprocess.Popen(
                [station_exe, "-platform", "offscreen", "--base", str(base)], env=env,
                stdout=subprocess.DEVNULL, stderr=(folder / "station.err").open("w"))
            ca_file = folder / "ca.crt"
            wait_for("answer from the station's /metrics over HTTPS",
                     lambda: "zotowl_monitoring 1" in https_metrics(http_port, ca_file, PASSWORD).splitlines(),
                     processes)
            before = failures_counted(http_port, ca_file)
            processes["prometheus"] = subprocess.Popen(
                [prometheus_exe, f"--config.file={config}", f"--storage.tsdb.path={folder / 'tsdb'}",
                 f"--web.listen-address=127.0.0.1:{prometheus_port}", "--log.level=warn"],
                stdout=subprocess.DEVNULL, stderr=(folder / "prometheus.err").open("w"))

            def both_scraped():
                targets = prometheus_api(prometheus_port, "targets")["data"]["activeTargets"]
                state = {t["labels"]["job"]: t for t in targets if t["health"] != "unknown"}
                return state if len(state) == 2 else None

            targets = wait_for("both targets scraped", both_scraped, processes)
            up = {r["metric"]["job"]: r["value"][1]
                  for r in prometheus_api(prometheus_port, "query", query="up")["data"]["result"]}
            after = failures_counted(http_port, ca_file)
            problems = []
            if up.get("zotowl_right") != "1" or targets["zotowl_right"]["health"] != "up":
                problems.append(f"the target with the right password is not up: {up} {targets['zotowl_right']}")
            if up.get("zotowl_wrong") != "0" or "401" not in targets["zotowl_wrong"].get("lastError", ""):
                problems.append(f"the target with a wrong password is not down with 401: {up} {targets['zotowl_wrong']}")
            if before is None or after is None or after <= before:
                problems.append(f"zotowl_http_auth_failures_total did not move: {before} -> {after}")
            if problems:
                fail("\nFAIL: ".join(problems))
            print(f"right password: up {up['zotowl_right']} ({targets['zotowl_right']['health']}); "
                  f"wrong password: up {up['zotowl_wrong']} ({targets['zotowl_wrong']['health']}, "
                  f"{targets['zotowl_wrong']['lastError']}); failures {before:g} -> {after:g}")
        finally:
            for process in processes.values():
                stop(process)


if __name__ == "__main__":
    main()
