#include "web/statuspages.h"

#include "data/texthelpers.h"
#include "web/statussnapshot.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>

static void initWebResources() {
    Q_INIT_RESOURCE(web);
}

namespace statuspages {

namespace {

QString resourceText(const QString &name) {
    initWebResources();
    QFile file(QStringLiteral(":/web/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The text of the page's one style element, which its content security policy names by hash.
QString styleText() {
    return resourceText(QStringLiteral("status.css"));
}

// The temperature text as a number; nothing when it is empty or no number.
std::optional<double> temperatureValue(const QString &text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString cell(const QString &text, const QString &cssClass = QString()) {
    const QString open = cssClass.isEmpty() ? QStringLiteral("<td>")
                                            : QStringLiteral("<td class=\"%1\">").arg(cssClass);
    return open + htmlEscaped(text) + QStringLiteral("</td>");
}

QString deviceTable(const WebDevice &device) {
    QString out = QStringLiteral("<table class=\"device\">\n<caption>");
    out += htmlEscaped(device.id + QLatin1Char(' ') + device.name);
    // Address and update time each stay on one line of their own, however narrow the table.
    out += QStringLiteral("<span class=\"meta\">");
    out += htmlEscaped(device.address + QStringLiteral(" [") + device.mac + QLatin1Char(']'));
    out += QStringLiteral("</span><span class=\"meta\">");
    out += htmlEscaped(QStringLiteral("更新時間 ") +
                       (device.lastNotification.isEmpty() ? QStringLiteral("--") : device.lastNotification));
    out += QStringLiteral("</span></caption>\n<tr><th>No.</th><th>アウトレット名</th><th>状態</th></tr>\n");
    for (const WebOutlet &outlet : device.outlets) {
        // The anchor alerts link to; :target marks the row they point at.
        out += QStringLiteral("<tr id=\"%1\">").arg(outletAnchor(device.row, outlet.number)) +
               cell(QString::number(outlet.number)) + cell(outlet.name) +
               cell((outlet.stateText.isEmpty() ? QStringLiteral("--") : outlet.stateText) +
                        (outlet.acknowledged ? QStringLiteral(" ✓確認済") : QString()) +
                        (outlet.maintenance ? QStringLiteral(" ⚒メンテナンス中") : QString()),
                    QStringLiteral("state s%1").arg(outlet.image)) +
               QStringLiteral("</tr>\n");
    }
    if (device.outlets.isEmpty())
        out += QStringLiteral("<tr><td colspan=\"3\" class=\"empty\">表示するアウトレットはありません</td></tr>\n");
    return out + QStringLiteral("</table>\n");
}

QString number(double value) {
    return QString::number(value, 'g', 15);
}

void writeFamily(QByteArray &out, const char *name, const char *type, const char *help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

} // namespace

QString htmlEscaped(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\'':
            out += QStringLiteral("&#39;");
            break;
        case '\t':
        case '\n':
        case '\r':
            out += c;
            break;
        default:
            // A device may send escape sequences or NUL in its names; no page shows them.
            if (c.category() != QChar::Other_Control)
                out += c;
            break;
        }
    }
    return out;
}

QString labelEscaped(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('"'))
            out += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

QString kindName(int kind) {
    switch (kind) {
    case 0:
        return QStringLiteral("power");
    case 1:
        return QStringLiteral("ping");
    case 2:
        return QStringLiteral("temperature");
    default:
        return QStringLiteral("unknown");
    }
}

QByteArray html(const StatusSnapshot &snapshot) {
    const IconCounts &c = snapshot.counters;
    QString counters;
    const std::pair<int, const char *> counterCells[] = {{c.ok, "s0"}, {c.caution, "s1"}, {c.ng, "s2"},
                                                         {c.unknown, "s9"}, {c.on, "s7"}, {c.off, "s6"}};
    for (const auto &[count, cssClass] : counterCells)
        counters += cell(QString::number(count), QLatin1String(cssClass));

    QString groups;
    for (const WebGroup &group : snapshot.groups) {
        if (group.devices.isEmpty())
            continue;
        groups += QStringLiteral("<section>\n<h2>") + htmlEscaped(group.text) +
                  QStringLiteral("</h2>\n<div class=\"devices\">\n");
        for (const WebDevice &device : group.devices)
            groups += deviceTable(device);
        groups += QStringLiteral("</div>\n</section>\n");
    }
    if (groups.isEmpty())
        groups = QStringLiteral("<p class=\"empty\">登録された機器はありません</p>\n");

    QString page = resourceText(QStringLiteral("status.html"));
    page.replace(QStringLiteral("@STYLE@"), styleText());
    page.replace(QStringLiteral("@REFRESH@"), QString::number(RefreshSeconds));
    page.replace(QStringLiteral("@MONITORING_CLASS@"), snapshot.monitoring ? QStringLiteral("running")
                                                                           : QStringLiteral("stopped"));
    page.replace(QStringLiteral("@MONITORING@"), snapshot.monitoring ? QStringLiteral("監視中") : QStringLiteral("停止"));
    page.replace(QStringLiteral("@COUNTERS@"), counters);
    page.replace(QStringLiteral("@LAST_RECEPTION@"),
                 htmlEscaped(snapshot.lastReception.isEmpty() ? QStringLiteral("--") : snapshot.lastReception));
    page.replace(QStringLiteral("@GENERATED@"), htmlEscaped(snapshot.generatedAt));
    // The names go in last, so no text of a device can be taken for a marker.
    page.replace(QStringLiteral("@GROUPS@"), groups);
    return page.toUtf8();
}

QByteArray contentSecurityPolicy() {
    const QByteArray styleHash = QCryptographicHash::hash(styleText().toUtf8(), QCryptographicHash::Sha256).toBase64();
    return "default-src 'none'; style-src 'sha256-" + styleHash +
           "'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

QByteArray json(const StatusSnapshot &snapshot) {
    QJsonArray devices;
    for (const WebGroup &group : snapshot.groups) {
        for (const WebDevice &device : group.devices) {
            QJsonArray outlets;
            for (const WebOutlet &outlet : device.outlets) {
                QJsonObject o{{QStringLiteral("number"), outlet.number},
                              {QStringLiteral("name"), outlet.name},
                              {QStringLiteral("kind"), kindName(outlet.kind)},
                              {QStringLiteral("stateCode"), outlet.code},
                              {QStringLiteral("iconState"), outlet.image},
                              {QStringLiteral("stateText"), outlet.stateText},
                              {QStringLiteral("timeout"), outlet.timedOut()},
                              {QStringLiteral("acknowledged"), outlet.acknowledged},
                              {QStringLiteral("maintenance"), outlet.maintenance}};
                if (const auto t = temperatureValue(outlet.temperature))
                    o.insert(QStringLiteral("temperature"), *t);
                outlets.append(o);
            }
            QJsonObject d{{QStringLiteral("id"), device.id},
                          {QStringLiteral("name"), device.name},
                          {QStringLiteral("group"), device.group},
                          {QStringLiteral("mac"), device.mac},
                          {QStringLiteral("address"), device.address},
                          {QStringLiteral("lastNotification"),
                           device.lastNotification.isEmpty() ? QJsonValue() : QJsonValue(device.lastNotification)},
                          {QStringLiteral("outlets"), outlets}};
            devices.append(d);
        }
    }
    const IconCounts &c = snapshot.counters;
    const QJsonObject root{
        {QStringLiteral("generated"), snapshot.generatedAt},
        {QStringLiteral("monitoring"), snapshot.monitoring},
        {QStringLiteral("lastReception"), snapshot.lastReception},
        {QStringLiteral("counters"), QJsonObject{{QStringLiteral("ok"), c.ok},
                                                 {QStringLiteral("caution"), c.caution},
                                                 {QStringLiteral("ng"), c.ng},
                                                 {QStringLiteral("unknown"), c.unknown},
                                                 {QStringLiteral("on"), c.on},
                                                 {QStringLiteral("off"), c.off}}},
        {QStringLiteral("datagramsReceived"), double(snapshot.datagramsReceived)},
        {QStringLiteral("datagramsDropped"), double(snapshot.datagramsDropped)},
        {QStringLiteral("mailsSent"), double(snapshot.mailsSent)},
        {QStringLiteral("mailsFailed"), double(snapshot.mailsFailed)},
        {QStringLiteral("devices"), devices}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

DeviceMetricLines deviceMetricLines(const WebDevice &device) {
    const auto pair = [](const char *name, const QString &value) {
        return QByteArray(name) + "=\"" + labelEscaped(value).toUtf8() + '"';
    };
    DeviceMetricLines lines;
    lines.labels = pair("id", device.id) + ',' + pair("device", device.name) + ',' + pair("group", device.group);
    const auto outletLine = [&lines](QByteArray &out, const char *name, const WebOutlet &outlet) {
        out += name;
        out += '{';
        out += lines.labels;
        out += ",outlet=\"";
        out += QByteArray::number(outlet.number);
        out += "\",kind=\"";
        out += kindName(outlet.kind).toLatin1();
        out += "\"} ";
    };
    for (const WebOutlet &outlet : device.outlets) {
        outletLine(lines.state, "zotowl_outlet_state", outlet);
        lines.state += QByteArray::number(outlet.image);
        lines.state += '\n';
        outletLine(lines.timeout, "zotowl_outlet_timeout", outlet);
        lines.timeout += outlet.timedOut() ? "1\n" : "0\n";
        outletLine(lines.acknowledged, "zotowl_outlet_acknowledged", outlet);
        lines.acknowledged += outlet.acknowledged ? "1\n" : "0\n";
        outletLine(lines.maintenance, "zotowl_outlet_maintenance", outlet);
        lines.maintenance += outlet.maintenance ? "1\n" : "0\n";
    }
    for (const WebOutlet &outlet : device.outlets) {
        if (const auto t = temperatureValue(outlet.temperature)) {
            lines.temperature = "zotowl_temperature_celsius{" + lines.labels + "} " + number(*t).toUtf8() + '\n';
            break;
        }
    }
    return lines;
}

QByteArray metrics(const StatusSnapshot &snapshot) {
    std::vector<DeviceMetricLines> made;
    made.reserve(size_t(snapshot.deviceCount()));
    std::vector<LiveDevice> live;
    for (const WebGroup &group : snapshot.groups) {
        for (const WebDevice &device : group.devices) {
            made.push_back(deviceMetricLines(device));
            live.push_back({made.back().labels, made.back().temperature, device.lastSeenSeconds, device.datagramsCut});
        }
    }
    std::vector<const DeviceMetricLines *> lines;
    for (const DeviceMetricLines &device : made)
        lines.push_back(&device);
    QByteArray out;
    writeOutletFamilies(lines, out);
    QByteArray liveText;
    writeLiveFamilies(snapshot, live, liveText);
    return out + liveText;
}

void writeOutletFamilies(const std::vector<const DeviceMetricLines *> &lines, QByteArray &out) {
    qsizetype size = 1024;
    for (const DeviceMetricLines *device : lines)
        size += device->state.size() + device->timeout.size() + device->acknowledged.size() +
                device->maintenance.size();
    out.truncate(0);
    out.reserve(size);
    writeFamily(out, "zotowl_outlet_state", "gauge",
                "Icon state of a displayed outlet: 0-2 PING, 3-5 temperature, 6 off, 7 on, 8 time-out, 9 undetermined.");
    for (const DeviceMetricLines *device : lines)
        out += device->state;
    writeFamily(out, "zotowl_outlet_timeout", "gauge", "1 when the outlet's device fell silent (time-out).");
    for (const DeviceMetricLines *device : lines)
        out += device->timeout;
    writeFamily(out, "zotowl_outlet_acknowledged", "gauge",
                "1 when an operator acknowledged the outlet's caution, alarm or time-out.");
    for (const DeviceMetricLines *device : lines)
        out += device->acknowledged;
    writeFamily(out, "zotowl_outlet_maintenance", "gauge",
                "1 while a maintenance window holds the outlet's notifications back.");
    for (const DeviceMetricLines *device : lines)
        out += device->maintenance;
}

void writeLiveFamilies(const StatusSnapshot &totals, const std::vector<LiveDevice> &devices, QByteArray &out) {
    qsizetype size = 2048;
    for (const LiveDevice &device : devices)
        size += 2 * device.labels.size() + device.temperature.size() + 128;
    out.truncate(0);
    out.reserve(size);
    writeFamily(out, "zotowl_temperature_celsius", "gauge",
                "Last temperature a device with a temperature outlet reported.");
    for (const LiveDevice &device : devices)
        out += device.temperature;
    writeFamily(out, "zotowl_device_last_seen_seconds", "gauge", "Seconds since the device's last notification.");
    for (const LiveDevice &device : devices) {
        if (!device.lastSeenSeconds)
            continue;
        out += "zotowl_device_last_seen_seconds{";
        out += device.labels;
        out += "} ";
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, *device.lastSeenSeconds).ptr;
        out.append(digits, end - digits);
        out += '\n';
    }
    const auto figure = [&out](const char *name, const char *type, const char *help, quint64 value) {
        writeFamily(out, name, type, help);
        out += name;
        out += ' ';
        out += QByteArray::number(value);
        out += '\n';
    };
    const auto total = [&figure](const char *name, const char *help, quint64 value) {
        figure(name, "counter", help, value);
    };
    total("zotowl_datagrams_received_total", "Datagrams received on the notification port.", totals.datagramsReceived);
    total("zotowl_datagrams_dropped_total", "Datagrams dropped as not from a controller.", totals.datagramsDropped);
    writeFamily(out, "zotowl_datagrams_cut_total", "counter",
                "Datagrams of a device taken though they end inside a block (their missing part shows undetermined).");
    for (const LiveDevice &device : devices) {
        out += "zotowl_datagrams_cut_total{";
        out += device.labels;
        out += "} ";
        out += QByteArray::number(device.datagramsCut);
        out += '\n';
    }
    total("zotowl_mails_sent_total", "Mails the SMTP server accepted.", totals.mailsSent);
    total("zotowl_mails_failed_total", "Mails that could not be sent.", totals.mailsFailed);
    writeFamily(out, "zotowl_alert_deliveries_total", "counter",
                "Attempts to hand alerts to alert managers and webhooks, by how they ended.");
    const auto delivery = [&out](const char *target, const char *result, quint64 value) {
        out += "zotowl_alert_deliveries_total{target=\"";
        out += target;
        out += "\",result=\"";
        out += result;
        out += "\"} ";
        out += QByteArray::number(value);
        out += '\n';
    };
    delivery("alertmanager", "ok", totals.alertmanagerDeliveriesOk);
    delivery("alertmanager", "failed", totals.alertmanagerDeliveriesFailed);
    delivery("webhook", "ok", totals.webhookDeliveriesOk);
    delivery("webhook", "failed", totals.webhookDeliveriesFailed);
    figure("zotowl_alert_queue_length", "gauge", "Alert deliveries waiting to be taken.", totals.alertQueueLength);
    writeFamily(out, "zotowl_power_commands_total", "counter",
                "Power commands sent, by action and how they ended; confirmed and unconfirmed count the later check of "
                "the accepted ones.");
    for (int action = 0; action < PowerCommandAudit::ActionCount; ++action) {
        for (int result = 0; result < PowerCommandAudit::ResultCount; ++result) {
            out += "zotowl_power_commands_total{action=\"";
            out += PowerCommandAudit::actionLabel(PowerAction(action)).toLatin1();
            out += "\",result=\"";
            out += PowerCommandAudit::resultLabel(PowerResult(result)).toLatin1();
            out += "\"} ";
            out += QByteArray::number(totals.powerCommands[size_t(action)][size_t(result)]);
            out += '\n';
        }
    }
    figure("zotowl_log_write_failing", "gauge", "1 while the log folder takes no lines and they are kept in memory.",
           totals.logWriteFailing ? 1 : 0);
    figure("zotowl_log_lines_queued", "gauge", "Log lines kept in memory until the log folder takes them.",
           totals.logLinesQueued);
    total("zotowl_log_lines_dropped_total", "Log lines given up while the log folder took none.", totals.logLinesDropped);
    total("zotowl_log_write_outages_total", "Times the log folder stopped taking lines.", totals.logWriteOutages);
    writeFamily(out, "zotowl_monitoring", "gauge", "1 while monitoring runs.");
    out += totals.monitoring ? "zotowl_monitoring 1\n" : "zotowl_monitoring 0\n";
}

} // namespace statuspages
