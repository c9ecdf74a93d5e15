#!/usr/bin/env python3
"""End to end: two built stations ("owl-a" and "owl-b"), each fed by its own simulator, scraped by
one real Prometheus with the shipped rules, and handing their own alerts to one real Alertmanager
that passes them to a webhook receiver of this script; everything on 127.0.0.1. A third station,
owl-a's twin for high availability, has owl-a's settings and files (ALERT.STATION "owl-a"
included) and its own simulator of owl-a's devices, as a second station receiving the same
controllers would; it hands its alerts to the same Alertmanager and is not scraped.

  station owl-a: device 1 reports all along; device 2 falls silent and later reports again;
                 device 3 falls silent inside a maintenance window (an MNT line written before start)
  station owl-b: device 1 reports all along; device 2 falls silent, its outlet acknowledged (an ACK
                 line written before start)

Every device shows one PING outlet whose PING action is off, so its picture stays "undetermined"
while it reports and the only trouble in the run is the time-out (SYSTEM.LTIME, one minute).

Checked: Prometheus' /api/v1/alerts shows ZotowlDeviceSilent firing for owl-a's device 2 with the
station's labels and none for owl-a's device 3 or for owl-b, whose devices are timed out all the
same; the webhook gets owl-a's own time-out alert firing without acknowledgement in one notification
although owl-a and its twin both send it (the manager lists it once: the same labels), then resolved
once the device reports again; owl-b's arrives with the same labels as an unacknowledged one and
the acknowledgement in its annotations; nothing ever comes for the device in maintenance;
Prometheus' own alert reaches the webhook through the same Alertmanager.

usage: check-two-stations.py STATION SIMULATOR ALERTS.yml
Exits 77 (skipped) when prometheus or prometheus-alertmanager is not installed. With the environment
variable ZOT_OUT_DIR set, the APIs' answers and one firing and one resolved webhook body are written
there."""
import datetime
import http.server
import json
import os
import pathlib
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

from monitoringrig import (LOGS, SKIPPED, fail, free_ports, get, prometheus_api, stop, wait_for,
                           write_lines)

# The station's own time-out is whole minutes (one at least): a device falls silent, and only a
# minute later do its outlets show the time-out.
TIME_OUT_PATIENCE_S = 150
SILENT_AFTER_S = 2


def write_station_base(folder, name, udp_port, http_port, alertmanager_port, devices, incident_lines):
    """Settings that start monitoring at once with the status server on, a one-minute time-out and
    the alert manager as the outgoing alerts' target; the simulator's devices 1..devices registered
    with one shown outlet each."""
    folder.mkdir()
    base = folder / "zotowl"
    log_dir = folder / "log"
    log_dir.mkdir()
    write_lines(base.with_suffix(".Ini"),
                ["[LOG]", f"DIR={log_dir}", "[SYSTEM]", f"PORT={udp_port}", "LTIME=1", "[SYSLOG]", "SAVE=1",
                 "[START]", "AUTO=1", "WINDOW=0",
                 "[HTTP]", "ENABLE=1", "ADDRESS=127.0.0.1", f"PORT={http_port}",
                 "[ALERT]", f"AM_URLS=http://127.0.0.1:{alertmanager_port}", f"STATION={name}"])
    lines = []
    for n in range(1, devices + 1):
        # Outlet 1 alone is shown, as a PING outlet: the simulator's outlet 1 has its PING action
        # off, so the outlet shows "undetermined" (picture 9, as the stored states start) whatever
        # the simulated power and PING do, until the device falls silent.
        lines += [f"02:A7:C4:00:00:{n:02X}", "20", "", "1,4", "http,127.0.0.1,80,,23,0,0", "127.0.0.1",
                  "00000000", "10000000", "10000000", f"機器{n:03d}",
                  "Outlet1,,,,,,,,", "G001 グループ1", "", "", "", "11110000 11110000", "",
                  "0009 0009 0009 0009 0009 0009 0009 0009 ", "", ""]
    write_lines(base.with_suffix(".dat"), lines)
    write_lines(base.with_suffix(".lst"), ["G001 グループ1", "G000 未登録グループ"])
    write_lines(base.with_suffix(".inc"), incident_lines)
    return base


class WebhookReceiver:
    """Records every JSON body posted to it, in order."""

    def __init__(self):
        bodies = self.bodies = []
        lock = self.lock = threading.Lock()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                with lock:
                    bodies.append(json.loads(body.decode("utf-8")))
                self.send_response(200)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def notifications(self):
        with self.lock:
            return list(self.bodies)

    def alerts(self, status=None, **labels):
        """(body, alert) for every alert of every notification in that status (any when None) whose
        labels include those given."""
        return [(body, alert) for body in self.notifications() for alert in body.get("alerts", [])
                if status in (None, alert.get("status"))
                and all(alert["labels"].get(k) == v for k, v in labels.items())]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def shortened_rules(alerts, folder):
    """The shipped rules with every `for` cut to a few seconds: the rule's minutes would outlast the
    run. Everything else is the shipped file as it is."""
    text = alerts.read_text(encoding="utf-8")
    shortened, count = re.subn(r"(?m)^(\s+for:\s*)\S+\s*$", r"\g<1>3s", text)
    if count == 0:
        fail(f"{alerts} has no `for:` line to shorten")
    copy = folder / "alerts-short-for.yml"
    copy.write_text(shortened, encoding="utf-8")
    return copy


def local_minute(moment):
    return moment.strftime("%Y/%m/%d %H:%M")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    station_exe, sim_exe, alerts = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3]).resolve()
    prometheus_exe = shutil.which("prometheus")
    alertmanager_exe = shutil.which("prometheus-alertmanager")
    if prometheus_exe is None or alertmanager_exe is None:
        print("SKIP: prometheus or prometheus-alertmanager is not installed (scripts/install-deps installs them)")
        sys.exit(SKIPPED)
    out_dir = pathlib.Path(os.environ["ZOT_OUT_DIR"]) if os.environ.get("ZOT_OUT_DIR") else None
    if out_dir:
        out_dir.mkdir(parents=True, exist_ok=True)

    with tempfile.TemporaryDirectory() as temp:
        folder = pathlib.Path(temp)
        udp_a, udp_b, udp_twin = free_ports(socket.SOCK_DGRAM, 3)
        http_a, http_b, http_twin, prometheus_port, alertmanager_port = free_ports(socket.SOCK_STREAM, 5)
        now = datetime.datetime.now()
        maintenance = [f"MNT,1,D,3,0,,1,{local_minute(now - datetime.timedelta(hours=1))},"
                       f"{local_minute(now + datetime.timedelta(hours=2))},0000000,,,tester,点検中"]
        acknowledged = [f"ACK,2,1,tester,{now.strftime('%Y/%m/%d %H:%M:%S')},,1,対応中"]
        base_a = write_station_base(folder / "owl-a", "owl-a", udp_a, http_a, alertmanager_port, 3, maintenance)
        base_b = write_station_base(folder / "owl-b", "owl-b", udp_b, http_b, alertmanager_port, 2, acknowledged)
        base_twin = write_station_base(folder / "owl-a-twin", "owl-a", udp_twin, http_twin, alertmanager_port, 3,
                                       maintenance)
        receiver = WebhookReceiver()

        (folder / "alertmanager.yml").write_text(json.dumps({
            "route": {"receiver": "hook", "group_by": ["..."], "group_wait": "1s", "group_interval": "1s",
                      "repeat_interval": "1h"},
            "receivers": [{"name": "hook", "webhook_configs": [
                {"url": f"http://127.0.0.1:{receiver.port}/hook", "send_resolved": True}]}],
        }))
        (folder / "prometheus.yml").write_text(json.dumps({
            "global": {"scrape_interval": "1s", "evaluation_interval": "1s"},
            "rule_files": [str(shortened_rules(alerts, folder))],
            "alerting": {"alertmanagers": [{"static_configs": [{"targets": [f"127.0.0.1:{alertmanager_port}"]}]}]},
            "scrape_configs": [{"job_name": "zotowl", "static_configs": [
                {"targets": [f"127.0.0.1:{http_a}"], "labels": {"instance": "owl-a", "station": "owl-a"}},
                {"targets": [f"127.0.0.1:{http_b}"], "labels": {"instance": "owl-b", "station": "owl-b"}}]}],
        }))

        processes = {}  # each must run to the end of the check
        falling_silent = []  # simulators that end once their devices fell silent
        LOGS.extend(folder / f"{name}.err" for name in ("owl-a", "owl-b", "owl-a-twin", "alertmanager", "prometheus"))

        def start(name, arguments, env=None):
            process = subprocess.Popen(arguments, env=env, stdout=subprocess.DEVNULL,
                                       stderr=(folder / f"{name.split()[0]}.err").open("a"))
            if name.startswith("falling silent"):
                falling_silent.append(process)
            else:
                processes[name] = process

        def simulate(name, port, first, devices, *extra):
            start(name, [sim_exe, "--port", str(port), "--first-device", str(first), "--devices", str(devices),
                         "--outlets", "1", "--interval", "500", "--count", "0", *extra])

        def device_seen(port, device):
            return f'zotowl_device_last_seen_seconds{{id="{device}",' in get(f"http://127.0.0.1:{port}/metrics")

        try:
            start("alertmanager", [alertmanager_exe, f"--config.file={folder / 'alertmanager.yml'}",
                                   f"--storage.path={folder / 'am-data'}",
                                   f"--web.listen-address=127.0.0.1:{alertmanager_port}",
                                   "--cluster.listen-address=", "--log.level=warn"])
            for name, base in (("owl-a", base_a), ("owl-b", base_b), ("owl-a-twin", base_twin)):
                runtime = folder / name / "runtime"
                runtime.mkdir(mode=0o700)
                start(name, [station_exe, "--base", str(base)],
                      env=dict(os.environ, XDG_RUNTIME_DIR=str(runtime), QT_QPA_PLATFORM="offscreen"))
            for port in (http_a, http_b, http_twin):
                # The sample line itself: the family's help text starts with the same words.
                wait_for(f"monitoring on the station's /metrics on port {port}",
                         lambda: "zotowl_monitoring 1" in get(f"http://127.0.0.1:{port}/metrics").splitlines(),
                         processes)
            wait_for("the alert manager to be ready",
                     lambda: get(f"http://127.0.0.1:{alertmanager_port}/-/ready") is not None, processes)
            # Device 1 of each station reports all along. Once the station has taken its first
            # datagram (its port is bound by then), the others report for a moment and fall silent.
            simulate("owl-a's simulator", udp_a, 1, 1)
            simulate("owl-b's simulator", udp_b, 1, 1)
            simulate("owl-a-twin's simulator", udp_twin, 1, 1)
            for port in (http_a, http_b, http_twin):
                wait_for(f"device 1 seen by the station on port {port}", lambda: device_seen(port, "ID001"), processes)
            simulate("falling silent owl-a", udp_a, 2, 2, "--silent", "all", "--silent-after", str(SILENT_AFTER_S))
            simulate("falling silent owl-a-twin", udp_twin, 2, 2, "--silent", "all",
                     "--silent-after", str(SILENT_AFTER_S))
            simulate("falling silent owl-b", udp_b, 2, 1, "--silent", "all", "--silent-after", str(SILENT_AFTER_S))
            start("prometheus", [prometheus_exe, f"--config.file={folder / 'prometheus.yml'}",
                                 f"--storage.tsdb.path={folder / 'tsdb'}",
                                 f"--web.listen-address=127.0.0.1:{prometheus_port}", "--log.level=warn"])

            def series(query):
                return prometheus_api(prometheus_port, "query", query=query)["data"]["result"]

            def silent_alert_firing():
                alerts_now = prometheus_api(prometheus_port, "alerts")["data"]["alerts"]
                silent = [a for a in alerts_now if a["labels"]["alertname"] == "ZotowlDeviceSilent"]
                if any(a["state"] == "firing" and a["labels"].get("station") == "owl-a"
                       and a["labels"].get("id") == "ID002" for a in silent):
                    return alerts_now
                return None

            alerts_now = wait_for("ZotowlDeviceSilent firing for owl-a's device 2 in Prometheus",
                                  silent_alert_firing, processes, TIME_OUT_PATIENCE_S,
                                  lambda: (prometheus_api(prometheus_port, "alerts")["data"]["alerts"],
                                           series("zotowl_outlet_timeout == 1"), series("up")))
            problems = []
            silent = [a for a in alerts_now if a["labels"]["alertname"] == "ZotowlDeviceSilent"]
            firing = [a for a in silent if a["labels"].get("station") == "owl-a" and a["labels"].get("id") == "ID002"]
            labels = firing[0]["labels"]
            expected = {"instance": "owl-a", "station": "owl-a", "job": "zotowl", "id": "ID002",
                        "device": "機器002", "group": "G001 グループ1", "severity": "critical"}
            if any(labels.get(k) != v for k, v in expected.items()):
                problems.append(f"the silent-device alert's labels are {labels}, expected at least {expected}")
            others = [a["labels"] for a in silent if a is not firing[0]]
            if others:
                problems.append(f"ZotowlDeviceSilent also for {others}: owl-a's device 3 is in maintenance, "
                                "owl-b's device 2 acknowledged")
            # Those left out really are timed out: the rule leaves them out, not the station's silence.
            for station, device, flag in (("owl-a", "ID003", "zotowl_outlet_maintenance"),
                                          ("owl-b", "ID002", "zotowl_outlet_acknowledged")):
                selector = f'station="{station}",id="{device}"'
                timed_out = series(f"zotowl_outlet_timeout{{{selector}}} == 1")
                flagged = series(f"{flag}{{{selector}}} == 1")
                if not timed_out or not flagged:
                    problems.append(f"{station} {device}: time-out {timed_out}, {flag} {flagged}; expected both 1")
            for station in ("owl-a", "owl-b"):
                if series(f'zotowl_outlet_timeout{{station="{station}",id="ID001"}} == 1'):
                    problems.append(f"{station}'s device 1 reports all along but shows the time-out")
            if out_dir:
                (out_dir / "prometheus-alerts.json").write_text(
                    json.dumps(prometheus_api(prometheus_port, "alerts"), indent=2, ensure_ascii=False))

            # The stations' own alerts, through the alert manager to the webhook.
            own = {"alertname": "ZotowlOutletTimeout", "id": "ID002", "outlet": "1", "kind": "timeout"}
            wait_for("owl-a's time-out alert at the webhook",
                     lambda: receiver.alerts(station="owl-a", status="firing", **own), processes,
                     describe=lambda: (receiver.notifications(),
                                       get(f"http://127.0.0.1:{alertmanager_port}/api/v2/alerts"),
                                       [line for line in get(f"http://127.0.0.1:{http_a}/metrics").splitlines()
                                        if line.startswith("zotowl_alert")]))
            wait_for("owl-b's acknowledged time-out alert at the webhook",
                     lambda: receiver.alerts(station="owl-b", status="firing", **own), processes)
            wait_for("Prometheus' silent-device alert at the webhook",
                     lambda: receiver.alerts(alertname="ZotowlDeviceSilent", station="owl-a", id="ID002"), processes)
            firing_body, firing_a = receiver.alerts(station="owl-a", status="firing", **own)[0]
            if "acknowledged_by" in firing_a["annotations"]:
                problems.append(f"owl-a's alert carries an acknowledgement: {firing_a['annotations']}")
            if firing_a["labels"].get("device") != "機器002" or firing_a["labels"].get("severity") != "critical":
                problems.append(f"owl-a's alert labels: {firing_a['labels']}")
            for _, alert in receiver.alerts(station="owl-b", **own):
                expected_labels = dict(firing_a["labels"], station="owl-b")
                if alert["labels"] != expected_labels:
                    problems.append(f"owl-b's acknowledged alert's labels {alert['labels']} are not those of an "
                                    f"unacknowledged one {expected_labels}")
                noted = alert["annotations"]
                if noted.get("acknowledged_by") != "tester" or noted.get("acknowledged_comment") != "対応中":
                    problems.append(f"owl-b's alert of the acknowledged outlet lacks the acknowledgement: {alert}")

            # High availability: the twin times the device out too and sends the same alert; the
            # manager merges the two (one alert, one notification).
            def twin_sample(prefix):
                """The value of the twin's /metrics sample line that starts with prefix (0 when absent)."""
                for line in get(f"http://127.0.0.1:{http_twin}/metrics").splitlines():
                    if line.startswith(prefix):
                        return float(line.rsplit(" ", 1)[1])
                return 0

            wait_for("the time-out of owl-a's device 2 at the twin, handed to the alert manager",
                     lambda: twin_sample('zotowl_outlet_timeout{id="ID002"') == 1
                     and twin_sample('zotowl_alert_deliveries_total{target="alertmanager",result="ok"}') >= 1,
                     processes, TIME_OUT_PATIENCE_S,
                     lambda: [line for line in get(f"http://127.0.0.1:{http_twin}/metrics").splitlines()
                              if "timeout{" in line or line.startswith("zotowl_alert")])
            time.sleep(4)  # several group intervals: a second notification would have come by now
            twins = [a for a in json.loads(get(f"http://127.0.0.1:{alertmanager_port}/api/v2/alerts"))
                     if a["labels"].get("station") == "owl-a" and a["labels"].get("alertname") == own["alertname"]
                     and a["labels"].get("id") == "ID002"]
            notified = [body for body in receiver.notifications()
                        if any(alert["status"] == "firing" and alert["labels"].get("station") == "owl-a"
                               and all(alert["labels"].get(k) == v for k, v in own.items())
                               for alert in body.get("alerts", []))]
            if len(twins) != 1:
                problems.append(f"the alert manager lists owl-a's time-out {len(twins)} times with both stations: "
                                f"{[a['labels'] for a in twins]}")
            if len(notified) != 1:
                problems.append(f"{len(notified)} notifications of owl-a's time-out with both stations, not one")
            print(f"high availability: owl-a and its twin, {len(twins)} alert at the manager, "
                  f"{len(notified)} notification at the webhook")
            if out_dir:
                (out_dir / "alertmanager-alerts-two-stations-one-label-set.json").write_text(
                    json.dumps(twins, indent=2, ensure_ascii=False))
            manager_alerts = json.loads(get(f"http://127.0.0.1:{alertmanager_port}/api/v2/alerts"))
            listed = {(a["labels"].get("station"), a["labels"].get("alertname"), a["labels"].get("id"))
                      for a in manager_alerts if a["status"]["state"] == "active"}
            for wanted in (("owl-a", "ZotowlOutletTimeout", "ID002"), ("owl-b", "ZotowlOutletTimeout", "ID002")):
                if wanted not in listed:
                    problems.append(f"the alert manager does not list {wanted} as active: {sorted(listed)}")
            if out_dir:
                (out_dir / "alertmanager-alerts.json").write_text(
                    json.dumps(manager_alerts, indent=2, ensure_ascii=False))
                amtool = shutil.which("amtool")
                if amtool:
                    query = subprocess.run([amtool, "alert", "query", "--output=extended",
                                            f"--alertmanager.url=http://127.0.0.1:{alertmanager_port}"],
                                           capture_output=True, text=True, timeout=30)
                    (out_dir / "amtool-alert-query.txt").write_text(query.stdout + query.stderr)
                (out_dir / "webhook-firing.json").write_text(json.dumps(firing_body, indent=2, ensure_ascii=False))

            # owl-a's device 2 reports again (a simulator of its own, the same device and MAC).
            simulate("owl-a's device 2 again", udp_a, 2, 1)
            simulate("owl-a-twin's device 2 again", udp_twin, 2, 1)
            wait_for("owl-a's time-out alert resolved at the webhook",
                     lambda: receiver.alerts(station="owl-a", status="resolved", **own), processes)
            resolved_body, resolved_a = receiver.alerts(station="owl-a", status="resolved", **own)[0]
            if resolved_a["fingerprint"] != firing_a["fingerprint"]:
                problems.append(f"the resolved alert {resolved_a} is not the one that fired {firing_a}")
            if out_dir:
                (out_dir / "webhook-resolved.json").write_text(json.dumps(resolved_body, indent=2, ensure_ascii=False))

            # Checked last, after every other alert came: the device in maintenance had all that time.
            in_maintenance = receiver.alerts(station="owl-a", id="ID003")
            if in_maintenance:
                problems.append(f"the device in maintenance reached the webhook: {in_maintenance}")
            manager_alerts = json.loads(get(f"http://127.0.0.1:{alertmanager_port}/api/v2/alerts"))
            if any(a["labels"].get("station") == "owl-a" and a["labels"].get("id") == "ID003" for a in manager_alerts):
                problems.append("the alert manager lists an alert of the device in maintenance")
            if problems:
                fail("\nFAIL: ".join(problems))
            print(f"two stations: {len(receiver.notifications())} webhook notifications; silent-device alert for "
                  "owl-a only; own alerts fired, acknowledged and resolved; nothing for the device in maintenance")
        finally:
            for process in [*processes.values(), *falling_silent]:
                stop(process)
            receiver.close()


if __name__ == "__main__":
    main()
