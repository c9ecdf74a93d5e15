/*
 * Tests the statuspages renderers directly on a hand-built StatusSnapshot, with no station: the
 * escaping helpers, the Prometheus exposition text, the JSON and the HTML. awkwardSnapshot
 * supplies a name with a quote, a backslash and a line feed, a group with markup, a silent device
 * and an empty group. exposition_problem is a local strict checker that the metrics test relies
 * on; its own test feeds it broken text, and promtool's check runs as well where that tool is
 * installed. The HTML tests take the page apart with regular expressions to check escaping, state
 * classes, row anchors and layout.
 */
#include "web/statuspages.h"
#include "web/statussnapshot.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// A strict reading of the Prometheus text format: comment lines name a family once each (HELP
// then TYPE), samples follow their family's TYPE line contiguously, names and label names are
// legal, label values escape only backslash, double quote and line feed, values are numbers and
// no label set repeats. Returns the first problem, empty when there is none.
QString exposition_problem(const QByteArray &text) {
    // The HELP text must start with a non-space character, so a HELP line with no text is treated
    // as a sample and rejected.
    static const QRegularExpression help(QStringLiteral("^# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) \\S.*$"));
    // Only gauge and counter are accepted, and any other type fails as "not a sample".
    static const QRegularExpression type(QStringLiteral("^# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (gauge|counter)$"));
    // Capture 1 is the name, capture 2 is the whole brace label set or empty, and capture 3 is the
    // value. Inside a label value the only escapes allowed are \\, \" and \n.
    static const QRegularExpression sample(QStringLiteral(
        "^([a-zA-Z_:][a-zA-Z0-9_:]*)(\\{[a-zA-Z_][a-zA-Z0-9_]*=\"(?:[^\"\\\\\\n]|\\\\[\\\\\"n])*\""
        "(?:,[a-zA-Z_][a-zA-Z0-9_]*=\"(?:[^\"\\\\\\n]|\\\\[\\\\\"n])*\")*\\})? (\\S+)$"));
    // Checked before the split, which would otherwise hide the missing line feed.
    if (!text.endsWith('\n'))
        return QStringLiteral("no final line feed");
    QSet<QString> families;
    QSet<QString> series;
    QString current;
    QString helped;
    // Because the text ends in a line feed, the split ends with an empty element, so the loop
    // stops one short of size().
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString &line = lines[i];
        const QString where = QStringLiteral("line %1: %2").arg(i + 1).arg(line);
        // A HELP line only remembers its name. The TYPE line that follows must name the same
        // family.
        if (const auto m = help.match(line); m.hasMatch()) {
            helped = m.captured(1);
            continue;
        }
        if (const auto m = type.match(line); m.hasMatch()) {
            // A family seen before is rejected even when it comes with a new HELP line, which is
            // how samples of one family are kept contiguous.
            if (m.captured(1) != helped || families.contains(helped))
                return QStringLiteral("TYPE without its HELP or repeated, ") + where;
            families << helped;
            current = helped;
            continue;
        }
        const auto m = sample.match(line);
        if (!m.hasMatch())
            return QStringLiteral("not a sample, ") + where;
        // A sample must belong to the family of the latest TYPE line. For example, "b 1" after "#
        // TYPE a gauge" is rejected.
        if (m.captured(1) != current)
            return QStringLiteral("sample outside its family, ") + where;
        bool ok = false;
        m.captured(3).toDouble(&ok);
        if (!ok)
            return QStringLiteral("value is no number, ") + where;
        // The key is the name plus the label text as written. The same labels in another order
        // would count as a different series.
        if (series.contains(m.captured(1) + m.captured(2)))
            return QStringLiteral("repeated series, ") + where;
        series << m.captured(1) + m.captured(2);
    }
    // An empty string means the text passed every check.
    return QString();
}

// Builds an outlet for the snapshot. An empty temperature makes the JSON leave out the temperature
// key, as the JSON test checks.
WebOutlet outlet(int number, const QString &name, int kind, const QString &code, int image, const QString &text,
                    const QString &temperature = QString()) {
    WebOutlet o;
    o.number = number;
    o.name = name;
    o.kind = kind;
    o.code = code;
    o.image = image;
    o.stateText = text;
    o.temperature = temperature;
    return o;
}

// Two devices: one with awkward characters in every name, one silent (time-out) and never heard.
StatusSnapshot awkwardSnapshot() {
    WebDevice first;
    first.row = 1;
    first.id = QStringLiteral("ID001");
    // The name holds a quote, a backslash and a line feed, which need escaping both in labels and
    // in HTML.
    first.name = QStringLiteral("サーバ室\"A\"\\棚\n2");
    first.group = QStringLiteral("G001 <b>本社</b> & 'x'");
    first.mac = QStringLiteral("00:11:22:33:44:55");
    first.address = QStringLiteral("192.168.0.10");
    first.lastNotification = QStringLiteral("2024/01/01 12:00:00");
    first.lastSeenSeconds = 42;
    // The outlets are numbered 1 and 3, not 1 and 2, so the anchors and JSON must use the numbers
    // given here and not positions.
    first.outlets = {outlet(1, QStringLiteral("<script>"), 0, QStringLiteral("01"), 7, QStringLiteral("電源 ON")),
                     outlet(3, QStringLiteral("温度"), 2, QStringLiteral("20"), 3,
                            QStringLiteral("温度 正常 (24.5℃)"), QStringLiteral("24.5"))};
    WebDevice second;
    second.row = 2;
    second.id = QStringLiteral("ID002");
    second.name = QStringLiteral("静かな機器");
    second.group = QStringLiteral("G002 支店");
    // The second device has no MAC, address, last notification or last-seen seconds. It is the
    // never-heard case whose last-seen sample must be absent.
    second.outlets = {outlet(2, QStringLiteral("PING"), 1, QStringLiteral("18"), 8, QStringLiteral("TimeOut"))};

    StatusSnapshot snapshot;
    snapshot.groups = {WebGroup{first.group, {first}}, WebGroup{second.group, {second}},
                       WebGroup{QStringLiteral("G000 未登録グループ"), {}}};
    snapshot.counters = {1, 0, 0, 1, 1, 0};
    snapshot.monitoring = true;
    snapshot.generatedAt = QStringLiteral("2024/01/01 12:00:42");
    snapshot.lastReception = QStringLiteral("2024/01/01 12:00:00");
    snapshot.datagramsReceived = 5;
    snapshot.datagramsDropped = 2;
    snapshot.mailsSent = 3;
    snapshot.mailsFailed = 1;
    // Only these five action and result cells are non-zero. The metrics test also expects lines
    // with 0 for pairs that were never set.
    snapshot.powerCommands[size_t(PowerAction::Off)][size_t(PowerResult::Ok)] = 4;
    snapshot.powerCommands[size_t(PowerAction::Reboot)][size_t(PowerResult::Closed)] = 2;
    snapshot.powerCommands[size_t(PowerAction::On)][size_t(PowerResult::Rejected)] = 1;
    snapshot.powerCommands[size_t(PowerAction::Off)][size_t(PowerResult::Confirmed)] = 3;
    snapshot.powerCommands[size_t(PowerAction::Off)][size_t(PowerResult::Unconfirmed)] = 1;
    return snapshot;
}

} // namespace

// HTML escaping turns < > & ' " into entities, keeps tab and line feed, and drops the other
// control characters (ESC, DEL, C1, NUL). Label escaping changes only backslash, quote and line
// feed, and keeps the control characters. For example, a"b gives a&quot;b on the page and a\"b in
// a label.
TEST(StatusPages, EscapingRules) {
    const struct {
        QString in, html, label;
    } cases[] = {
        {QStringLiteral("plain 名前"), QStringLiteral("plain 名前"), QStringLiteral("plain 名前")},
        {QStringLiteral("a\"b"), QStringLiteral("a&quot;b"), QStringLiteral("a\\\"b")},
        {QStringLiteral("a\\b"), QStringLiteral("a\\b"), QStringLiteral("a\\\\b")},
        {QStringLiteral("a\nb"), QStringLiteral("a\nb"), QStringLiteral("a\\nb")},
        {QStringLiteral("<i>&'"), QStringLiteral("&lt;i&gt;&amp;&#39;"), QStringLiteral("<i>&'")},
        // A name a device sent with an escape sequence, DEL and a C1 control: the page shows none of them.
        {QStringLiteral("A\x1b[31mB\t\x7f" "C\x85" "D"), QStringLiteral("A[31mB\tCD"),
         QStringLiteral("A\x1b[31mB\t\x7f" "C\x85" "D")},
        {QStringLiteral("N") + QChar(0) + QStringLiteral("UL"), QStringLiteral("NUL"), QStringLiteral("N") + QChar(0) + QStringLiteral("UL")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(statuspages::htmlEscaped(c.in), c.html) << c.in.toStdString();
        EXPECT_EQ(statuspages::labelEscaped(c.in), c.label) << c.in.toStdString();
    }
}

TEST(StatusPages, MetricsFollowTheExpositionFormatAndEscapeLabels) {
    const QByteArray text = statuspages::metrics(awkwardSnapshot());
    // The whole text must pass the strict checker before any single line is looked at.
    EXPECT_EQ(exposition_problem(text), QString()) << text.toStdString();

    const QString metrics = QString::fromUtf8(text);
    const QString device = QStringLiteral("id=\"ID001\",device=\"サーバ室\\\"A\\\"\\\\棚\\n2\",group=\"G001 <b>本社</b> & 'x'\"");
    // The state value is the outlet's image, which is 7 here.
    EXPECT_TRUE(metrics.contains(QStringLiteral("zotowl_outlet_state{") + device +
                                 QStringLiteral(",outlet=\"1\",kind=\"power\"} 7\n")))
        << text.toStdString();
    EXPECT_TRUE(metrics.contains(QStringLiteral("zotowl_outlet_timeout{id=\"ID002\",device=\"静かな機器\",group=\"G002 支店\","
                                                "outlet=\"2\",kind=\"ping\"} 1\n")));
    // The temperature and last-seen series carry only the device labels, with no outlet or kind.
    EXPECT_TRUE(metrics.contains(QStringLiteral("zotowl_temperature_celsius{") + device + QStringLiteral("} 24.5\n")));
    EXPECT_TRUE(metrics.contains(QStringLiteral("zotowl_device_last_seen_seconds{") + device + QStringLiteral("} 42\n")));
    // A device never heard has no last-seen sample.
    EXPECT_FALSE(metrics.contains(QStringLiteral("zotowl_device_last_seen_seconds{id=\"ID002\"")));
    // The plain totals come from the snapshot's counters. In the command counter, pairs never set
    // still appear with 0.
    for (const char *line : {"zotowl_datagrams_received_total 5\n", "zotowl_datagrams_dropped_total 2\n",
                             "zotowl_mails_sent_total 3\n", "zotowl_mails_failed_total 1\n", "zotowl_monitoring 1\n",
                             "# TYPE zotowl_mails_sent_total counter\n", "# TYPE zotowl_outlet_state gauge\n",
                             "# TYPE zotowl_power_commands_total counter\n",
                             "zotowl_power_commands_total{action=\"off\",result=\"ok\"} 4\n",
                             "zotowl_power_commands_total{action=\"reboot\",result=\"closed\"} 2\n",
                             "zotowl_power_commands_total{action=\"on\",result=\"password\"} 0\n",
                             "zotowl_power_commands_total{action=\"off\",result=\"refused\"} 0\n",
                             "zotowl_power_commands_total{action=\"reboot\",result=\"timeout\"} 0\n",
                             "zotowl_power_commands_total{action=\"on\",result=\"rejected\"} 1\n",
                             "zotowl_power_commands_total{action=\"off\",result=\"confirmed\"} 3\n",
                             "zotowl_power_commands_total{action=\"off\",result=\"unconfirmed\"} 1\n"})
        EXPECT_TRUE(metrics.contains(QLatin1String(line))) << line;
}

// Each text trips a different rejection path of exposition_problem, so a checker that accepted
// anything would fail here.
TEST(StatusPages, FormatCheckRejectsBrokenExpositions) {
    // The checker itself must catch what it is there for.
    const char *broken[] = {
        "# HELP a x\n# TYPE a gauge\na{l=\"q\"q\"} 1\n",   // unescaped quote
        "# HELP a x\n# TYPE a gauge\na{l=\"x\\y\"} 1\n",    // unknown escape
        "# HELP a x\n# TYPE a gauge\na 1\na 2\n",           // repeated series
        "# HELP a x\n# TYPE a gauge\nb 1\n",                // sample outside its family
        "# HELP a x\n# TYPE a gauge\na one\n",              // no number
        "# HELP a x\n# TYPE a gauge\na 1",                  // no final line feed
    };
    for (const char *text : broken)
        EXPECT_NE(exposition_problem(text), QString()) << text;
}

// Skipped where promtool is not on PATH, so this check runs only on machines that have it.
TEST(StatusPages, MetricsPassPromtoolWhenItIsInstalled) {
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        GTEST_SKIP() << "promtool is not installed; the strict format check above still runs";
    QProcess process;
    // With no file argument, "promtool check metrics" reads the exposition from standard input.
    process.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    ASSERT_TRUE(process.waitForStarted());
    process.write(statuspages::metrics(awkwardSnapshot()));
    // Closing the write channel gives promtool end of input. Without it, promtool would not finish
    // before the 30-second wait ran out.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(30000));
    // On failure, promtool's standard output is printed with the test's message.
    EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
}

TEST(StatusPages, JsonListsDevicesOutletsAndCounters) {
    const QJsonObject root = QJsonDocument::fromJson(statuspages::json(awkwardSnapshot())).object();
    ASSERT_FALSE(root.isEmpty());
    // The counters are an object with named keys, and the snapshot's counters produce 1 under
    // "unknown".
    EXPECT_EQ(root[QStringLiteral("counters")].toObject()[QStringLiteral("unknown")].toInt(), 1);
    EXPECT_EQ(root[QStringLiteral("datagramsDropped")].toInt(), 2);
    const QJsonArray devices = root[QStringLiteral("devices")].toArray();
    ASSERT_EQ(devices.size(), 2);
    const QJsonObject first = devices[0].toObject();
    // JSON keeps the raw name, with its quote, backslash and line feed, and applies no HTML
    // escaping.
    EXPECT_EQ(first[QStringLiteral("name")].toString(), QStringLiteral("サーバ室\"A\"\\棚\n2"));
    EXPECT_EQ(first[QStringLiteral("mac")].toString(), QStringLiteral("00:11:22:33:44:55"));
    const QJsonArray outlets = first[QStringLiteral("outlets")].toArray();
    ASSERT_EQ(outlets.size(), 2);
    // The first outlet was given no temperature, so it has no key at all, not an empty one.
    EXPECT_FALSE(outlets[0].toObject().contains(QStringLiteral("temperature")));
    EXPECT_EQ(outlets[1].toObject()[QStringLiteral("temperature")].toDouble(), 24.5);
    // An outlet built with kind 2 is named "temperature" in the JSON.
    EXPECT_EQ(outlets[1].toObject()[QStringLiteral("kind")].toString(), QStringLiteral("temperature"));
    const QJsonObject silent = devices[1].toObject();
    // An empty last notification becomes JSON null, not an empty string.
    EXPECT_TRUE(silent[QStringLiteral("lastNotification")].isNull());
    EXPECT_TRUE(silent[QStringLiteral("outlets")].toArray()[0].toObject()[QStringLiteral("timeout")].toBool());
}

TEST(StatusPages, HtmlEscapesEveryNameAndColoursStates) {
    const QString page = QString::fromUtf8(statuspages::html(awkwardSnapshot()));
    // The page reloads itself every 5 seconds.
    EXPECT_TRUE(page.contains(QStringLiteral("<meta http-equiv=\"refresh\" content=\"5\">")));
    // No "<script>" may appear at all: the outlet name must be escaped, and the page has no script
    // element of its own.
    EXPECT_FALSE(page.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<b>本社")));
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;script&gt;")));
    EXPECT_TRUE(page.contains(QStringLiteral("G001 &lt;b&gt;本社&lt;/b&gt; &amp; &#39;x&#39;")));
    EXPECT_TRUE(page.contains(QStringLiteral("ID001 サーバ室&quot;A&quot;")));
    // The state cell's class is "s" followed by the outlet's image.
    EXPECT_TRUE(page.contains(QStringLiteral("<td class=\"state s7\">電源 ON</td>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td class=\"state s8\">TimeOut</td>")));
    EXPECT_TRUE(page.contains(QStringLiteral(".s8, .s9 {"))); // the stylesheet came from the resources
    // Any '@' fails this check, so no test data here may contain one.
    EXPECT_FALSE(page.contains(QLatin1Char('@'))) << "a marker of the page template was left";
    // An empty group is not shown.
    EXPECT_FALSE(page.contains(QStringLiteral("未登録グループ")));
}

// Each outlet's row is the anchor an alert's link points at (device row and outlet number).
TEST(StatusPages, EachOutletRowIsAnAnchorAlertsLinkTo) {
    const QString page = QString::fromUtf8(statuspages::html(awkwardSnapshot()));
    QStringList anchors;
    // Only rows that carry an id attribute are collected, in page order.
    const QRegularExpression row(QStringLiteral("<tr id=\"([^\"]*)\">"));
    for (auto it = row.globalMatch(page); it.hasNext();)
        anchors << it.next().captured(1);
    // Anchors are the device id and outlet number, for example ID001-3, in the order the outlets
    // were given.
    EXPECT_EQ(anchors, (QStringList{QStringLiteral("ID001-1"), QStringLiteral("ID001-3"), QStringLiteral("ID002-2")}));
    // The stylesheet must style the row the link's fragment points at.
    EXPECT_TRUE(page.contains(QStringLiteral("tr:target"))) << "the row pointed at is not marked";
}

TEST(StatusPages, HtmlLaysOutEachGroupsDevicesSideBySideWithUnbrokenMetaLines) {
    const QString page = QString::fromUtf8(statuspages::html(awkwardSnapshot()));
    // Each group's tables sit in one wrapping row, not one long column.
    const QRegularExpression section(QStringLiteral("<section>\\n<h2>([^<]*)</h2>\\n<div class=\"devices\">\\n"
                                                    "((?:<table class=\"device\">.*?</table>\\n)+)</div>\\n</section>"),
                                     QRegularExpression::DotMatchesEverythingOption);
    QStringList groupsShown;
    for (auto it = section.globalMatch(page); it.hasNext();) {
        const auto match = it.next();
        groupsShown << match.captured(1);
        // Each group in this snapshot holds one device, so each section holds exactly one table.
        EXPECT_EQ(match.captured(2).count(QStringLiteral("<table")), 1) << match.captured(1).toStdString();
    }
    // The empty G000 group produces no section, so only two headings are listed.
    EXPECT_EQ(groupsShown, QStringList({QStringLiteral("G001 &lt;b&gt;本社&lt;/b&gt; &amp; &#39;x&#39;"),
                                        QStringLiteral("G002 支店")}));

    // Address and update time are separate lines that never wrap inside "更新時間" or a date.
    const struct {
        // For a device with no address or MAC the address line is " []", and with no notification
        // the update line ends in "--".
        const char *device, *address, *updated;
    } cases[] = {
        {"ID001", "192.168.0.10 [00:11:22:33:44:55]", "更新時間 2024/01/01 12:00:00"},
        {"ID002", " []", "更新時間 --"},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(page.contains(QStringLiteral("<span class=\"meta\">%1</span><span class=\"meta\">%2</span></caption>")
                                      .arg(QString::fromUtf8(c.address), QString::fromUtf8(c.updated))))
            << c.device;
    }
    // Takes the text between the first <style> and the next </style>, so the CSS rules below are
    // matched only inside the stylesheet.
    const QString style = page.section(QStringLiteral("<style>"), 1).section(QStringLiteral("</style>"), 0, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\.devices \\{[^}]*flex-wrap: wrap")).match(style).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\.device \\.meta \\{[^}]*display: block;[^}]*white-space: nowrap"))
                    .match(style)
                    .hasMatch());
}
