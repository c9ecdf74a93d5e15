#!/usr/bin/env python3
"""End to end: the built station serves /metrics on 127.0.0.1 with two simulated devices reporting,
a real Prometheus scrapes it with the shipped rules loaded, and its HTTP API must show the station's
series under the scrape config's labels, every rule evaluated without error, and every dashboard
query answered without error over series the station really writes.

usage: check-prometheus-scrape.py STATION SIMULATOR ALERTS.yml DASHBOARD.json
Exits 77 (skipped) when prometheus is not installed."""
import datetime
import importlib.util
import json
import os
import pathlib
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from monitoringrig import LOGS, SKIPPED, fail, free_ports, get, prometheus_api, stop, wait_for, write_lines

DEVICES = 2
HERE = pathlib.Path(__file__).resolve().parent


def write_station_base(folder, udp_port, http_port):
    """Settings that start monitoring at once with the status server on, and DEVICES registered
    devices with power, PING and temperature outlets, as the simulator's devices 1.. send them."""
    base = folder / "zotowl"
    log_dir = folder / "log"
    log_dir.mkdir()
    write_lines(base.with_suffix(".Ini"),
                ["[LOG]", f"DIR={log_dir}", "[SYSTEM]", f"PORT={udp_port}", "[SYSLOG]", "SAVE=1",
                 "[START]", "AUTO=1", "WINDOW=0",
                 "[HTTP]", "ENABLE=1", "ADDRESS=127.0.0.1", f"PORT={http_port}"])
    lines = []
    for n in range(1, DEVICES + 1):
        lines += [f"02:A7:C4:00:00:{n:02X}", "20", "", "8,4", "http,127.0.0.1,80,,23,0,0", "127.0.0.1",
                  "10000000", "11111111", "01201201", f"機器{n:03d}",
                  "Outlet1,Outlet2,Outlet3,Outlet4,Outlet5,Outlet6,Outlet7,Outlet8,",
                  "G001 グループ1", "", "", "", "11110000 11110000", "",
                  "0009 0009 0009 0009 0009 0009 0009 0009 ", "", ""]
    write_lines(base.with_suffix(".dat"), lines)
    write_lines(base.with_suffix(".lst"), ["G001 グループ1", "G000 未登録グループ"])
    return base


def dashboard_checker():
    found = importlib.util.spec_from_file_location("check_dashboard", HERE / "check-dashboard.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def seconds_since_epoch(rfc3339):
    """Prometheus' times are UTC with up to nine decimals; datetime takes six."""
    whole, _, rest = rfc3339.rstrip("Z").partition(".")
    moment = datetime.datetime.strptime(whole, "%Y-%m-%dT%H:%M:%S").replace(tzinfo=datetime.timezone.utc)
    return moment.timestamp() + float("0." + (rest or "0"))


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    station_exe, sim_exe = sys.argv[1], sys.argv[2]
    alerts, dashboard_path = pathlib.Path(sys.argv[3]).resolve(), pathlib.Path(sys.argv[4])
    prometheus_exe = shutil.which("prometheus")
    if prometheus_exe is None:
        print("SKIP: prometheus is not installed (Debian package prometheus; scripts/install-deps installs it)")
        sys.exit(SKIPPED)

    with tempfile.TemporaryDirectory() as temp:
        folder = pathlib.Path(temp)
        (udp_port,) = free_ports(socket.SOCK_DGRAM, 1)
        http_port, prometheus_port = free_ports(socket.SOCK_STREAM, 2)
        base = write_station_base(folder, udp_port, http_port)
        runtime = folder / "runtime"
        runtime.mkdir(mode=0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=str(runtime))
        env.pop("QT_QPA_PLATFORM", None)
        # The instance and station labels as the README's scrape config sets them.
        config = folder / "prometheus.yml"
        config.write_text(json.dumps({
            "global": {"scrape_interval": "1s", "evaluation_interval": "1s"},
            "rule_files": [str(alerts)],
            "scrape_configs": [{"job_name": "zotowl", "static_configs": [
                {"targets": [f"127.0.0.1:{http_port}"], "labels": {"instance": "e2e", "station": "e2e"}}]}],
        }))
        processes = {}
        LOGS.extend([folder / "station.err", folder / "simulator.err", folder / "prometheus.err"])
        try:
            processes["the station"] = subprocess.Popen(
                [station_exe, "-platform", "offscreen", "--base", str(base)], env=env,
                stdout=subprocess.DEVNULL, stderr=(folder / "station.err").open("w"))
            # The sample line itself: the family's help text starts with the same words.
            wait_for("answer from the station's /metrics",
                     lambda: "zotowl_monitoring 1" in get(f"http://127.0.0.1:{http_port}/metrics").splitlines(),
                     processes)
            # The devices go on reporting for the whole run, so none falls silent and a datagram
            # sent before the station's port was bound is followed by others.
            processes["the simulator"] = subprocess.Popen(
                [sim_exe, "--port", str(udp_port), "--devices", str(DEVICES), "--outlets", "8",
                 "--with-temp", "all", "--interval", "500", "--count", "0"],
                stdout=subprocess.DEVNULL, stderr=(folder / "simulator.err").open("w"))
            processes["prometheus"] = subprocess.Popen(
                [prometheus_exe, f"--config.file={config}", f"--storage.tsdb.path={folder / 'tsdb'}",
                 f"--web.listen-address=127.0.0.1:{prometheus_port}", "--log.level=warn"],
                stdout=subprocess.DEVNULL, stderr=(folder / "prometheus.err").open("w"))

            def scraped_with_devices():
                result = prometheus_api(prometheus_port, "query", query='zotowl_temperature_celsius{job="zotowl"}')["data"]["result"]
                return result if len(result) == DEVICES else None

            wait_for("scrape with the simulated devices' temperatures", scraped_with_devices, processes)
            monitoring = prometheus_api(prometheus_port, "query", query="zotowl_monitoring")["data"]["result"]
            if len(monitoring) != 1 or monitoring[0]["value"][1] != "1":
                fail(f"zotowl_monitoring is not 1 once: {monitoring}")
            labels = monitoring[0]["metric"]
            if (labels.get("instance"), labels.get("station"), labels.get("job")) != ("e2e", "e2e", "zotowl"):
                fail(f"zotowl_monitoring does not carry the scrape config's labels: {labels}")
            scraped_at = time.time()

            def rules_evaluated_since_scrape():
                groups = prometheus_api(prometheus_port, "rules")["data"]["groups"]
                rules = [rule for group in groups if group["name"] == "zotowl" for rule in group["rules"]]
                if not rules:
                    return None
                done = all(seconds_since_epoch(rule["lastEvaluation"]) > scraped_at for rule in rules)
                return rules if done else None

            rules = wait_for("evaluation of the rules after the scrape", rules_evaluated_since_scrape, processes)
            problems = [f"rule {rule['name']}: health {rule['health']} {rule.get('lastError', '')}"
                        for rule in rules if rule["health"] != "ok"]
            names = {rule["name"] for rule in rules}
            shipped = {line.split(":", 1)[1].strip() for line in alerts.read_text().splitlines()
                       if line.strip().startswith("- alert:")}
            if names != shipped:
                problems.append(f"Prometheus loaded the rules {sorted(names)}, the file has {sorted(shipped)}")
            if any(rule["name"] == "ZotowlStationDown" and rule["state"] != "inactive" for rule in rules):
                problems.append("ZotowlStationDown is not inactive while the station answers")

            checker = dashboard_checker()
            dashboard = json.loads(dashboard_path.read_text(encoding="utf-8"))
            values = dict(checker.BUILTIN_VALUES, station="e2e")
            _, queries = checker.check(dashboard, station_metrics=set())
            for where, expr in queries:
                answer = prometheus_api(prometheus_port, "query", query=checker.with_values(expr, values))
                if answer.get("status") != "success":
                    problems.append(f"{where}: {answer.get('error')}")
                for name in set(checker.METRIC_NAME.findall(expr)):
                    if not prometheus_api(prometheus_port, "query", query=f'{name}{{instance="e2e"}}')["data"]["result"]:
                        problems.append(f"{where}: the station wrote no {name} series")
            if problems:
                fail("\nFAIL: ".join(problems))
            print(f"Prometheus scraped the station; {len(rules)} rules evaluate, {len(queries)} dashboard queries answer")
        finally:
            for process in processes.values():
                stop(process)


if __name__ == "__main__":
    main()
