/*
 * Builds and wires the monitoring station: one object owns the device tables, tree and icon
 * models, logs, mail, acknowledgements, maintenance and power schedules and the power engine, and
 * connects their signals. Start-up runs in two steps: start() loads the settings and today's
 * system log, then Timer3Timer, run from the event loop once beginStartupContinuation is called,
 * loads the registry and incident files and reports every problem both steps collected. While the
 * station runs, the clock timer sweeps acknowledgements, power schedules, maintenance windows and
 * the notification gate, and the sweep timer drives the evaluator. The incident file holds
 * acknowledgement, maintenance and power-schedule lines plus unknown lines kept as read, and is
 * rewritten whenever any of them changes; a file that was only partly read is first kept aside as
 * a copy.
 */
#include "station/station.h"

#include "data/atomicfile.h"
#include "data/devicetables.h"
#include "data/linereader.h"
#include "data/regularfile.h"
#include "data/registryfiles.h"
#include "data/sjiscodec.h"
#include "data/settingsfile.h"
#include "data/texthelpers.h"
#include "evaluation/csvlog.h"
#include "evaluation/evaluator.h"
#include "evaluation/logfiles.h"
#include "evaluation/logretention.h"
#include "evaluation/mailsend.h"
#include "evaluation/notificationmail.h"
#include "evaluation/systemlog.h"
#include "models/grouptreemodel.h"
#include "models/iconlistmodel.h"
#include "platform/clock.h"
#include "platform/smtpclient.h"
#include "platform/soundplayer.h"
#include "platform/udpreceiver.h"
#include "reception/receptionhandler.h"
#include "station/acknowledgements.h"
#include "station/deviceconfig.h"
#include "station/devicedirectory.h"
#include "station/powerbatch.h"
#include "station/powercommandaudit.h"
#include "station/powerengine.h"
#include "station/fullrebuild.h"
#include "station/incidentfilelines.h"
#include "station/maintenanceschedule.h"
#include "station/powerschedule.h"
#include "station/notificationgate.h"
#include "station/stationnotices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStringListModel>

#include <algorithm>

const QString Station::RunningText = QStringLiteral("監視中");
const QString Station::StoppedText = QStringLiteral("停止");

namespace {

// The day key of the mail counter; Timer5Timer compares today's text in this format with the
// stored one to reset the daily count and run log retention once per day change.
const QString DateFormat = QStringLiteral("yyyy/MM/dd");

// The notice shown when no device is registered. Timer3Timer appends the local address and port
// before showing it; the empty strings become blank lines once joined with newlines.
const QStringList NoticeStart{
    QStringLiteral("監視登録データがありません。"),
    QString(),
    QStringLiteral("監視を行う機器の「状態通知機能」を有効にして監視開始ボタンを押してください。"),
    QStringLiteral("監視データを受信した場合、「G000 未登録グループ」に登録候補として入ります。"),
    QString(),
    QString(),
};

} // namespace

// A null clock makes the station create and own a system clock; a given one is only referred to,
// so it must outlive the station. The device directory reads outlet states through the evaluator,
// and maintenance finds a row's group through groupOfRow, so both call back into objects held
// here.
Station::Station(const BasePath &base, const Clock *clock, QObject *parent)
    : QObject(parent), m_base(base), m_ownClock(clock ? nullptr : std::make_unique<SystemClock>()),
      m_clock(clock ? clock : m_ownClock.get()), m_tables(std::make_unique<DeviceTables>()),
      m_tree(std::make_unique<GroupTreeModel>(*m_tables)), m_icons(std::make_unique<IconListModel>()),
      m_receptionList(std::make_unique<QStringListModel>()), m_logFiles(std::make_unique<LogFiles>(*m_clock)),
      m_systemLog(std::make_unique<SystemLog>(m_settings, *m_clock, *m_logFiles)),
      m_logRetention(std::make_unique<LogRetention>(m_settings, *m_clock, *m_systemLog)),
      m_notices(std::make_unique<StationNotices>(*m_clock, *m_systemLog,
                                                 QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))),
      m_csvLog(std::make_unique<CsvLog>(*m_tables, m_settings, *m_clock, *m_logFiles)),
      m_soundPlayer(std::make_unique<SoundPlayer>()),
      m_evaluator(std::make_unique<Evaluator>(*m_tables, m_settings, *m_clock, *m_icons, *m_systemLog, *m_soundPlayer)),
      m_directory(std::make_unique<DeviceDirectory>(
          *m_tables, [&evaluator = *m_evaluator](int id, int outlet) { return evaluator.OutletStateCode(id, outlet); })),
      m_receiver(std::make_unique<UdpReceiver>()),
      m_reception(std::make_unique<ReceptionHandler>(*m_tables, m_settings, *m_clock, *m_evaluator, *m_tree, *m_csvLog,
                                                     *m_receptionList, *m_systemLog)),
      m_smtpClient(std::make_unique<SmtpClient>()), m_mailSend(std::make_unique<MailSend>(*m_smtpClient, *m_clock)),
      m_notificationMail(std::make_unique<NotificationMail>(*m_tables, m_settings, m_mailCount, *m_mailSend, *m_clock)),
      m_acknowledgements(std::make_unique<Acknowledgements>(*m_clock, *m_systemLog)),
      m_maintenance(
          std::make_unique<MaintenanceSchedule>(*m_clock, *m_systemLog, [this](int row) { return groupOfRow(row); })),
      m_powerSchedule(std::make_unique<PowerSchedule>(*m_clock, *m_systemLog, *m_maintenance)),
      m_notificationGate(std::make_unique<NotificationGate>(*m_clock, m_settings, *m_tables,
                                                            m_evaluator->announcements(), *m_acknowledgements,
                                                            *m_maintenance, *m_notificationMail, *m_systemLog)),
      m_powerCommandAudit(std::make_unique<PowerCommandAudit>(*m_tables, *m_systemLog, *m_clock)),
      m_powerEngine(std::make_unique<PowerEngine>(*m_tables, *m_powerCommandAudit, *m_clock, m_settings)) {
    // Logs written before start() loads the settings go to the default folder; start() then
    // replaces the whole settings.
    m_settings.logDir = m_base.defaultLogFolder();
    // The bare notice, until Timer3Timer knows the local address and port.
    m_noticeText = NoticeStart.join(QLatin1Char('\n'));

    // Slots connected to one signal run in connection order, so reception files each datagram in
    // the device tables before the audit check connected next looks at it.
    connect(m_receiver.get(), &UdpReceiver::datagramReceived, m_reception.get(), &ReceptionHandler::NMUDP1DataReceived);
    // After the datagram is in the device table: a watched outlet may have got where it was sent.
    connect(m_receiver.get(), &UdpReceiver::datagramReceived, m_powerCommandAudit.get(),
            [this] { m_powerCommandAudit->outcomes().check(); });
    // Only unconfirmed outcomes are announced; see announcePowerOutcome.
    connect(m_powerCommandAudit.get(), &PowerCommandAudit::outcomeKnown, this, &Station::announcePowerOutcome);
    connect(m_reception.get(), &ReceptionHandler::errorRaised, this, &Station::errorRaised);
    connect(m_reception.get(), &ReceptionHandler::refTimeChanged, this, &Station::refTimeChanged);
    connect(m_evaluator.get(), &Evaluator::countsChanged, this, &Station::countsChanged);
    // Once per outage of the log folder, not once per line. Queued: the report writes a line to
    // the system log itself, which must not re-enter the log files in the middle of a write.
    connect(
        m_logFiles.get(), &LogFiles::writeFailed, this,
        [this](const QString &message) { m_notices->reportLogOutage(LogOutageCode, message); }, Qt::QueuedConnection);
    connect(
        m_logFiles.get(), &LogFiles::writeResumed, this,
        [this](qint64 written, qint64 dropped) {
            m_notices->report(LogResumedCode,
                              {QStringLiteral("ログの書き込みを再開しました (保持していた %1 行を書き込み、%2 行を破棄)")
                                   .arg(written)
                                   .arg(dropped)});
        },
        Qt::QueuedConnection);
    connect(m_evaluator.get(), &Evaluator::mailReady, m_notificationMail.get(), &NotificationMail::eMailSend1);
    // The failure is in the system log already (failureForLog).
    connect(m_notificationMail.get(), &NotificationMail::mailFailed, this, [this](const QString &reason) {
        m_notices->tell(QStringLiteral("通知メールを送信できませんでした。\n") + reason);
    });
    connect(m_notificationMail.get(), &NotificationMail::testMailFinished, this, &Station::testMailReported);
    connect(m_notificationMail.get(), &NotificationMail::failureForLog, this,
            [this](const QString &line) { m_systemLog->SysLoging(NotificationMail::FailedMailLogCode, line); });

    // The gate subscribed itself; the acknowledgements follow it on the gate's stage, so whatever
    // comes after the gate hears a change with the acknowledgement it ended already cleared.
    m_evaluator->announcements().subscribe(AnnouncementStage::Gate, [this](AnnouncementPassage &passage) {
        // Only a change clears acknowledgements; every other occasion passes through untouched.
        if (passage.occasion == AnnouncementOccasion::Change)
            m_acknowledgements->announced(passage.announcement);
    });
    connect(m_maintenance.get(), &MaintenanceSchedule::windowEnded, m_notificationGate.get(),
            &NotificationGate::maintenanceEnded);
    // An acknowledgement change redraws that outlet's icon and rewrites the incident file, which
    // holds the acknowledgements.
    connect(m_acknowledgements.get(), &Acknowledgements::changed, this, [this](int row, int outlet) {
        showAcknowledgement(row, outlet);
        saveIncidentFile();
    });
    // Any maintenance change redraws every maintenance mark and rewrites the same file.
    connect(m_maintenance.get(), &MaintenanceSchedule::changed, this, [this] {
        showMaintenance();
        saveIncidentFile();
    });
    // A schedule change, including a moved handled occurrence, is written at once, so a run
    // already handled is not repeated after a restart.
    connect(m_powerSchedule.get(), &PowerSchedule::changed, this, [this] { saveIncidentFile(); });
    // A due run is sent to the outlets of its scope; see runScheduledPower.
    connect(m_powerSchedule.get(), &PowerSchedule::due, this, &Station::runScheduledPower);

    // A single-shot 1 ms timer, so the second half of start-up runs from the event loop after
    // beginStartupContinuation rather than inside its caller.
    m_timer3.setSingleShot(true);
    m_timer3.setInterval(1);
    connect(&m_timer3, &QTimer::timeout, this, &Station::Timer3Timer);
    // Timer4's interval is given when monitoring begins; the clock timer is started by start() and
    // the bind retry by startAutomatically.
    connect(&m_timer4, &QTimer::timeout, this, &Station::Timer4Timer);
    m_timer5.setInterval(ClockIntervalMs);
    connect(&m_timer5, &QTimer::timeout, this, &Station::Timer5Timer);
    m_bindRetry.setInterval(BindRetryIntervalMs);
    connect(&m_bindRetry, &QTimer::timeout, this, &Station::retryBind);
}

// Stops the timers and releases the UDP port even when shutdown() was never called.
Station::~Station() {
    m_bindRetry.stop();
    m_timer3.stop();
    m_timer4.stop();
    m_timer5.stop();
    m_receiver->unbind();
}

// First half of start-up. Problems are not shown here: they gather in m_startupProblems and
// Timer3Timer reports them together with the registry's. An unreadable settings file is also
// listed so its original is kept before the next save overwrites it.
void Station::start() {
    m_timer5.start();
    QString problem;
    m_settings = loadSettings(m_base.settingsFile(), m_base.defaultLogFolder(), &problem);
    // Told at the end of start-up, together with what the registry files held.
    if (!problem.isEmpty()) {
        m_startupProblems << problem;
        m_unreadableFiles << m_base.settingsFile();
    }
    // The setting is in seconds and the audit wants milliseconds, e.g. 30 becomes 30000.
    m_powerCommandAudit->outcomes().setVerifyMs(m_settings.powerVerifySeconds * 1000);
    if (const QString logProblem = m_systemLog->loadToday(); !logProblem.isEmpty())
        m_startupProblems << logProblem;
    m_systemLog->SysLoging(1, QStringLiteral("アプリの起動"));
    // The mail count starts at zero for today; Timer5Timer resets it when the date text changes.
    m_mailCount.MailCountDate = m_clock->now().toString(DateFormat);
    m_mailCount.MailSentToday = 0;
    m_logRetention->run();
}

void Station::beginStartupContinuation() {
    m_timer3.start();
}

// Second half of start-up, run once by the single-shot timer.
void Station::Timer3Timer() {
    m_timer3.stop();
    m_startupFinished = true;

    const RegistryLoad registry = ::SettingDataLoad(*m_tables, m_base);
    // Registry problems and unreadable files join those start() collected.
    m_startupProblems << registry.problems;
    m_unreadableFiles << registry.unreadableFiles;
    m_tree->setGroups(registry.groups);
    if (!registry.groupFileFound)
        m_tree->TreeNodeRef();
    m_tree->setGroupListEnabled(true);
    // Read once the device tables and groups are in place: it ends with schedule and maintenance
    // sweeps, which look up device rows and their groups.
    loadIncidentFile();
    ReStetingData(*m_tree, *m_tables, *m_evaluator, *m_icons);
    // A device whose group is not a tree node cannot be shown, so it is reported.
    m_startupProblems << devicesWithoutGroup();
    // Everything from both start-up steps goes out as one notice, then the list is cleared so a
    // later report does not repeat it.
    if (!m_startupProblems.isEmpty()) {
        // When a file was only partly read, the notice adds that the readable part is used and the
        // original is kept aside.
        if (!m_unreadableFiles.isEmpty())
            m_startupProblems << QStringLiteral("読み込めた分で起動します。元のファイルは次に保存する前に *.unreadable-日付-時刻 として残します。");
        m_notices->report(StartupProblemCode, m_startupProblems);
        m_startupProblems.clear();
    }

    // Resolved once, for the notice text built below.
    m_localAddress = findLocalAddress();

    if (m_settings.startAuto)
        startAutomatically();
    // Only window states 1 and 2 are passed on; any other value leaves the window as it opens.
    if (m_settings.startWindow == 1 || m_settings.startWindow == 2)
        emit windowStateRequested(m_settings.startWindow);

    m_tree->TreeNodeRef();
    m_evaluator->IconDataCheck();

    m_noticeText = (NoticeStart +
                    QStringList{
                        QString(),
                        QStringLiteral("・ローカル通知先センターIP       ") + m_localAddress,
                        QStringLiteral("・ローカル通知先センターポート   ") + QString::number(m_settings.port),
                    })
                       .join(QLatin1Char('\n'));

    // Stops at the first row in use; the start notice appears only when no row from 1 to
    // MaxDevices is in use.
    bool anyDevice = false;
    for (int row = 1; row <= DeviceTables::MaxDevices && !anyDevice; ++row)
        anyDevice = m_tables->rowInUse(row);
    if (!anyDevice)
        emit noticeRequested(m_noticeText);
}

// Lists each device row whose group is not a tree node. Only rows whose MAC address cell is longer
// than 8 characters are checked, and the group code is the first four characters of the group
// text, e.g. "G001 Office" gives "G001".
QStringList Station::devicesWithoutGroup() const {
    QStringList problems;
    const CellTable &devices = m_tables->StringGrid1;
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
        if (devices.cell(DeviceColumn::MacAddress, row).size() <= 8)
            continue;
        const QString group = devices.cell(DeviceColumn::GroupText, row).left(4);
        if (!m_tree->groupNode(group))
            problems << QStringLiteral("ID%1 のグループ「%2」がグループ一覧にないため、この機器を表示できません。")
                            .arg(ZeroPad(row, 3), group);
    }
    return problems;
}

// Reads the incident file at start-up. A missing file returns at once: nothing is loaded, no icon
// is set and no sweep runs here. Otherwise each line is decoded as Shift-JIS, split by kind and
// handed to its owner; any problem adds the path to m_unreadableFiles so saveIncidentFile keeps
// the original before overwriting it.
void Station::loadIncidentFile() {
    const QString path = m_base.acknowledgementFile();
    atomicfile::removeLeftover(path);
    QFile file;
    QString problem;
    QString reason;
    bool missing = false;
    if (!regularfile::openForReading(file, path, &reason, &missing)) {
        if (missing)
            return;
        problem = QStringLiteral("%1 を読み込めません (%2)。").arg(QDir::toNativeSeparators(path), reason);
    } else {
        bool decoded = true;
        QStringList textLines;
        LineReader reader(file);
        QByteArray raw;
        // One raw line may decode to several lines; decoded stays false once any line was not
        // valid Shift-JIS.
        while (reader.next(&raw)) {
            bool valid = true;
            textLines << sjis::splitLines(sjis::decode(raw, &valid));
            decoded = decoded && valid;
        }
        if (reader.failed())
            m_startupProblems << QStringLiteral("%1 を最後まで読み込めません (%2)。")
                                     .arg(QDir::toNativeSeparators(path), reader.problem());
        if (reader.overlongLines() > 0)
            m_startupProblems << QStringLiteral("%1 の %2 行は %3 バイトを超えるため読み飛ばしました。")
                                     .arg(QDir::toNativeSeparators(path))
                                     .arg(reader.overlongLines())
                                     .arg(LineReader::DefaultMaxLineBytes);
        // A read error or skipped overlong lines means the file held more than was taken, so its
        // original must be kept.
        if (reader.failed() || reader.overlongLines() > 0)
            m_unreadableFiles << path;
        const IncidentFileLines lines = IncidentFileLines::split(textLines);
        // Lines of no known kind are written back unchanged by saveIncidentFile.
        m_unknownIncidentLines = lines.unknown;
        QStringList superseded;
        // superseded receives acknowledgement lines that lost to an overlapping one for the same
        // outlet.
        const QStringList unreadable = m_acknowledgements->readFileLines(lines.acknowledgements, &superseded);
        QStringList unreadableWindows;
        QStringList unreadableSchedules;
        {
            // Nothing is written back before an unreadable original is known to need keeping.
            const QSignalBlocker quiet(m_maintenance.get());
            const QSignalBlocker quietSchedules(m_powerSchedule.get());
            // Unblocked, the changed signals these reads may raise would reach saveIncidentFile
            // while m_unreadableFiles does not yet name this path, and the file would be rewritten
            // without the lines it could not read.
            unreadableWindows = m_maintenance->readFileLines(lines.maintenance);
            unreadableSchedules = m_powerSchedule->readFileLines(lines.powerSchedules);
        }
        // An undecodable file gets one problem covering everything; the per-kind reports below are
        // added only for a decoded file.
        if (!decoded)
            problem = QStringLiteral("%1 に Shift-JIS として読めない文字があります。").arg(QDir::toNativeSeparators(path));
        else if (!unreadable.isEmpty())
            problem = QStringLiteral("%1 の確認 %2 行を読み込めません (最初の行: %3)。")
                          .arg(QDir::toNativeSeparators(path))
                          .arg(unreadable.size())
                          .arg(quotedLine(unreadable.first()));
        if (decoded && !superseded.isEmpty()) {
            m_startupProblems << QStringLiteral("%1 に同じアウトレットの確認が重なっています。長く続く方を読み込み、%2 行を外しました (最初の行: %3)。")
                                     .arg(QDir::toNativeSeparators(path))
                                     .arg(superseded.size())
                                     .arg(quotedLine(superseded.first()));
            // Dropped lines mean the original must be kept before the next save overwrites it.
            m_unreadableFiles << path;
        }
        if (decoded && !unreadableWindows.isEmpty()) {
            m_startupProblems << QStringLiteral("%1 のメンテナンス予定 %2 行を読み込めません (最初の行: %3)。")
                                     .arg(QDir::toNativeSeparators(path))
                                     .arg(unreadableWindows.size())
                                     .arg(quotedLine(unreadableWindows.first()));
            if (!m_unreadableFiles.contains(path))
                m_unreadableFiles << path;
        }
        if (decoded && !unreadableSchedules.isEmpty()) {
            m_startupProblems << QStringLiteral("%1 の電源スケジュール %2 行を読み込めません (最初の行: %3)。")
                                     .arg(QDir::toNativeSeparators(path))
                                     .arg(unreadableSchedules.size())
                                     .arg(quotedLine(unreadableSchedules.first()));
            if (!m_unreadableFiles.contains(path))
                m_unreadableFiles << path;
        }
    }
    // The path is listed once, even when a check above already listed it.
    if (!problem.isEmpty()) {
        m_startupProblems << problem;
        if (!m_unreadableFiles.contains(path))
            m_unreadableFiles << path;
    }
    // Icons are set for every acknowledgement taken from the file.
    for (const Acknowledgement &acknowledgement : m_acknowledgements->all())
        showAcknowledgement(acknowledgement.row, acknowledgement.outlet);
    // What was missed while the station was off is logged now, before the first clock tick.
    m_powerSchedule->sweep();
    // Same order as the clock tick: a window the schedule saved for a run is seen by this
    // maintenance sweep.
    m_maintenance->sweep();
}

// Copies one outlet's acknowledged state from the store to its icon.
void Station::showAcknowledgement(int row, int outlet) {
    m_icons->setAcknowledged(IconListModel::keyOf(row, outlet), m_acknowledgements->isAcknowledged(row, outlet));
}

// Updates the marks by difference: keys that left maintenance are cleared, every current key is
// set, and the set is kept for the next call. E.g. {A, B} before and {B, C} now clears A and sets
// B and C.
void Station::showMaintenance() {
    QSet<QString> marks;
    for (const auto &[row, outlet] : m_maintenance->outletsInMaintenance())
        marks.insert(IconListModel::keyOf(row, outlet));
    for (const QString &key : std::as_const(m_maintenanceMarks)) {
        if (!marks.contains(key))
            m_icons->setInMaintenance(key, false);
    }
    for (const QString &key : std::as_const(marks))
        m_icons->setInMaintenance(key, true);
    m_maintenanceMarks = std::move(marks);
}

// Empty for a row outside 1..MaxDevices or not in use; otherwise the first four characters of the
// row's group text. Maintenance resolves a row's group through this.
QString Station::groupOfRow(int row) const {
    if (row < 1 || row > DeviceTables::MaxDevices || !m_tables->rowInUse(row))
        return {};
    return m_tables->StringGrid1.cell(DeviceColumn::GroupText, row).left(4);
}

// The outlets an entry switches. An outlet entry needs its device row in use; device and group
// entries go through powerTargetsBelow with one row or the group's rows. An unknown scope gives
// none.
QList<IconKey> Station::powerScheduleTargets(const PowerScheduleEntry &entry) const {
    switch (entry.scope) {
    case MaintenanceScope::Outlet:
        if (entry.row < 1 || entry.row > DeviceTables::MaxDevices || !m_tables->rowInUse(entry.row))
            return {};
        return powerTargetsOf(*m_tables, {IconKey{entry.row, entry.outlet}});
    case MaintenanceScope::Device:
        return powerTargetsBelow(*m_tables, {entry.row});
    case MaintenanceScope::Group:
        return powerTargetsBelow(*m_tables, deviceRowsOfGroup(*m_tables, entry.group));
    }
    return {};
}

// When nothing is left to switch, e.g. the device was deleted after the entry was saved, this is
// logged under EditedCode with the entry's user and comment, and no command is sent.
void Station::runScheduledPower(const PowerScheduleEntry &entry) {
    const QList<IconKey> targets = powerScheduleTargets(entry);
    if (targets.isEmpty()) {
        m_systemLog->SysLoging(PowerSchedule::EditedCode,
                               QStringLiteral("電源スケジュール 操作できるアウトレットがありません [%1] %2")
                                   .arg(entry.user, entry.comment));
        return;
    }
    // Unattended: no question, no window; each outlet's ending is in the audit trail.
    m_powerEngine->batch(targets, entry.action, entry.actorName())->start();
}

QList<PowerBatch *> Station::scheduledPowerBatches() const {
    return m_powerEngine->kept();
}

// Rewrites the whole incident file from the current acknowledgements, maintenance windows, power
// schedules and the unknown lines kept from reading, in one atomic Shift-JIS write. False when an
// unreadable original cannot be kept aside, so lines never read are not lost; a failed write is
// told as a notice.
bool Station::saveIncidentFile() {
    const QString path = m_base.acknowledgementFile();
    if (!keepUnreadableOriginal(path))
        return false;
    const IncidentFileLines lines{m_acknowledgements->fileLines(), m_maintenance->fileLines(),
                                  m_powerSchedule->fileLines(), m_unknownIncidentLines};
    if (sjis::writeLinesAtomically(path, lines.joined()))
        return true;
    m_notices->tell(QStringLiteral("%1 に確認を保存できません。").arg(QDir::toNativeSeparators(path)));
    return false;
}

// True when the path needs no keeping or its copy was made; the path then leaves the list, so the
// copy is made once. False leaves it listed, so the next save tries again.
bool Station::keepUnreadableOriginal(const QString &path) {
    if (!m_unreadableFiles.contains(path))
        return true;
    // A FIFO or a device in the file's place holds nothing to keep: the save puts a file there.
    if (QFileInfo(path).isFile()) {
        QString reason;
        if (atomicfile::keepUnreadableCopy(path, m_clock->now(), &reason).isEmpty()) {
            emit errorRaised(QStringLiteral("%1 に書き込めません。\n読み込めなかった元のファイルを残せません (%2)。")
                                 .arg(QDir::toNativeSeparators(path), reason));
            return false;
        }
    }
    m_unreadableFiles.removeAll(path);
    return true;
}

// The first IPv4 address of the local host name; empty when it has none, e.g. only IPv6 addresses.
QString Station::findLocalAddress() {
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return {};
}

// Already monitoring counts as started. A pending automatic retry is stopped, so only this start
// binds the port.
bool Station::OwlStart() {
    if (m_monitoring)
        return true;
    m_bindRetry.stop();
    // The port comes first: when it cannot be had nothing may look as if monitoring ran.
    QString message;
    if (!bindReceiver(&message)) {
        emit errorRaised(message);
        return false;
    }
    beginMonitoring();
    return true;
}

// A port outside 1..65535 is refused before any bind; a failed bind that gave no reason gets a
// generic one. Only a non-empty reason means failure, and message is written only then.
bool Station::bindReceiver(QString *message) {
    const int port = m_settings.port;
    QString reason;
    if (port < 1 || port > 65535)
        reason = QStringLiteral("ポート番号が正しくありません");
    else if (!m_receiver->bind(static_cast<quint16>(port), &reason) && reason.isEmpty())
        reason = QStringLiteral("ポートを開けません");
    if (reason.isEmpty())
        return true;
    *message = QStringLiteral("UDPポート %1 で受信を開始できません。\n%2").arg(port).arg(reason);
    return false;
}

// Unlike OwlStart, a failure becomes a notice rather than an error, and the bind is retried on the
// retry timer.
void Station::startAutomatically() {
    QString message;
    if (bindReceiver(&message)) {
        beginMonitoring();
        return;
    }
    m_notices->report(PortBusyCode, {message});
    // A port number out of range stays so; a port another program holds may be freed.
    if (m_settings.port >= 1 && m_settings.port <= 65535)
        m_bindRetry.start();
}

void Station::retryBind() {
    // Still held: it was told once, the next try comes at the next tick.
    if (!m_receiver->bind(static_cast<quint16>(m_settings.port)))
        return;
    // Bound now: retries stop, the success is told and watching begins.
    m_bindRetry.stop();
    m_notices->report(PortBoundCode, {QStringLiteral("UDPポート %1 で受信を開始しました").arg(m_settings.port)});
    beginMonitoring();
}

// Shared by every start path, each calling it only after the port is bound.
void Station::beginMonitoring() {
    if (m_settings.debug)
        emit debugWindowRequested();
    m_systemLog->SysLoging(10, QStringLiteral("監視開始"));
    m_reception->clearTempHistory();
    setTempPanelVisible(m_settings.tempDevice != 0);
    ButtonPushMode();
    setMonitoring(true);
    if (m_settings.timeoutMinutes > 0) {
        // The setting's number of minutes is taken directly as milliseconds.
        m_timer4.start(m_settings.timeoutMinutes);
    } else {
        m_timer4.stop();
    }
}

bool Station::ToolButton1Click() {
    const bool started = OwlStart();
    m_tree->ListIconRef();
    return started;
}

// The retry timer stops even when not monitoring, which cancels a pending automatic start. Device
// data is saved and the log files closed on every stop.
void Station::stopMonitoring() {
    m_bindRetry.stop();
    if (!m_monitoring)
        return;
    ButtonPushMode();
    m_systemLog->SysLoging(11, QStringLiteral("監視停止"));
    setMonitoring(false);
    m_timer4.stop();
    m_receiver->unbind();
    SettingDataSave();
    setBlinkVisible(false);
    m_logFiles->closeAll();
}

// Sets every non-empty last-tick cell to the current seconds since boot, so time counted from it
// restarts now; empty cells stay empty. Open dialogs are then asked to close.
void Station::ButtonPushMode() {
    const QString now = QString::number(m_clock->secondsSinceBoot());
    CellTable &devices = m_tables->StringGrid1;
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
        if (!devices.cell(DeviceColumn::LastTick, row).isEmpty())
            devices.setCell(DeviceColumn::LastTick, row, now);
    }
    emit dialogsCloseRequested();
}

// After the evaluator's sweep, the interval is held at least CalmSweepIntervalMs while the
// evaluator is quiet, e.g. at 100 seconds since boot with quiet until 105, 101 < 105 is calm;
// otherwise it returns to the set value. The interval is changed only when it differs.
void Station::Timer4Timer() {
    m_evaluator->Timer4Timer();
    const int setInterval = m_settings.timeoutMinutes;
    const bool calm = m_clock->secondsSinceBoot() + 1 < m_evaluator->sweepQuietUntil();
    const int interval = calm ? std::max(CalmSweepIntervalMs, setInterval) : setInterval;
    if (m_timer4.isActive() && m_timer4.interval() != interval)
        m_timer4.setInterval(interval);
}

// The clock tick: the shown text is emitted only when it changes, the blink toggles only while the
// port is bound, then the sweeps run; on a day change the mail count resets and log retention
// runs.
void Station::Timer5Timer() {
    const QDateTime now = m_clock->now();
    const QString text = now.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    if (text != m_clockText) {
        m_clockText = text;
        emit clockTextChanged(m_clockText);
    }
    if (m_receiver->isBound())
        setBlinkVisible(!m_blinkVisible);
    m_acknowledgements->sweepExpired();
    // Before the maintenance sweep, so a window saved for a run is open in the same tick.
    m_powerSchedule->sweep();
    m_maintenance->sweep();
    m_notificationGate->tick();
    const QString today = now.toString(DateFormat);
    if (today != m_mailCount.MailCountDate) {
        m_mailCount.MailSentToday = 0;
        m_mailCount.MailCountDate = today;
        m_logRetention->run();
    }
}

// Pending power commands are cancelled first, then the timers and port stop. Unsent mail gets the
// drain wait, and any still unsent after it is logged line by line as lost before the closing log
// line.
void Station::shutdown() {
    // No power command is sent once the program ends.
    m_powerEngine->cancelAll();
    m_bindRetry.stop();
    m_timer3.stop();
    m_timer4.stop();
    m_timer5.stop();
    m_receiver->unbind();

    m_notificationMail->beginShutdown();
    const QList<SmtpMessage> unsent = m_smtpClient->shutdown(m_mailDrainWait);
    // Failures that ended during the wait are still posted to this thread; take them now, as the
    // message loop will not run again to show them.
    QCoreApplication::sendPostedEvents(m_smtpClient.get(), QEvent::MetaCall);
    const QStringList lost = m_notificationMail->unsentMailLines(unsent);
    for (const QString &line : lost)
        m_systemLog->SysLoging(NotificationMail::LostMailLogCode, line);
    // A log outage noticed just now is still posted; told now, it reaches stderr and the fallback.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_systemLog->SysLoging(2, QStringLiteral("アプリの終了"));
    m_logFiles->closeAll();
}

void Station::sendTestMail() {
    m_notificationMail->sendTestMail();
}

// Settings and registry are loaded into fresh copies, and nothing is applied when either has a
// problem, so a bad file leaves the running station as it was. Otherwise the live table takes the
// changed cells, then the tree is rebuilt and saved.
bool Station::reloadFiles() {
    QString settingsProblem;
    const Settings settings = loadSettings(m_base.settingsFile(), m_base.defaultLogFolder(), &settingsProblem);
    DeviceTables fresh;
    const RegistryLoad registry = ::SettingDataLoad(fresh, m_base);
    QStringList problems = registry.problems;
    if (!settingsProblem.isEmpty())
        problems.prepend(settingsProblem);
    if (!problems.isEmpty()) {
        m_notices->report(StartupProblemCode,
                          problems << QStringLiteral("設定を読み直せません。今の設定のまま監視を続けます。"));
        return false;
    }

    m_settings = settings;
    m_powerCommandAudit->outcomes().setVerifyMs(m_settings.powerVerifySeconds * 1000);
    m_logRetention->run();

    ButtonPushMode();
    CellTable &devices = m_tables->StringGrid1;
    for (int row = 1; row <= DeviceTables::MaxDevices; ++row) {
        // Only cells in columns 1..RegistryLinesPerRow that differ are set; other columns of the
        // live table keep their values.
        for (int column = 1; column <= RegistryLinesPerRow; ++column) {
            const QString &cell = fresh.StringGrid1.cell(column, row);
            if (devices.cell(column, row) != cell)
                devices.setCell(column, row, cell);
        }
    }
    m_tables->LastDataCnt();
    m_tree->setGroups(registry.groups);
    if (!registry.groupFileFound)
        m_tree->TreeNodeRef();
    rebuildAndSave();
    m_tree->TreeNodeRef();
    m_evaluator->IconDataCheck();
    m_systemLog->SysLoging(ReloadedCode, QStringLiteral("設定を読み直しました"));
    return true;
}

// An unreadable settings original is kept first; a failed save is raised as an error.
bool Station::IniSave() {
    if (!keepUnreadableOriginal(m_base.settingsFile()))
        return false;
    QString error;
    if (::IniSave(m_settings, m_base.settingsFile(), &error))
        return true;
    emit errorRaised(error);
    return false;
}

// Both the device and group originals must be kept before either file is written.
bool Station::SettingDataSave() {
    if (!keepUnreadableOriginal(m_base.deviceFile()) || !keepUnreadableOriginal(m_base.groupFile()))
        return false;
    QString error;
    if (::SettingDataSave(*m_tables, m_tree->groups(), m_base, &error))
        return true;
    emit errorRaised(error);
    return false;
}

bool Station::rebuildAndSave() {
    // Rebuild first: its registration round trip rewrites device rows (announced states reset,
    // configuration columns derived again), so the files then hold the rows as the station keeps
    // them, and a failed save is told over the rebuilt tree.
    ReStetingData(*m_tree, *m_tables, *m_evaluator, *m_icons);
    // A deleted device's acknowledgements must not pass to the next device registered in its row.
    for (const Acknowledgement &acknowledgement : m_acknowledgements->all()) {
        if (!m_tables->rowInUse(acknowledgement.row))
            m_acknowledgements->clearDeletedDevice(acknowledgement.row);
    }
    m_notificationGate->forgetRowsOutOfUse([this](int row) { return m_tables->rowInUse(row); });
    // A device that moved to another group leaves or joins that group's windows now.
    m_maintenance->sweep();
    // The save's result; the rebuild and clean-up above have happened even when it fails.
    return SettingDataSave();
}

quint16 Station::listeningPort() const {
    return m_receiver->localPort();
}

QString Station::refTimeText() const { return m_reception->refTimeText(); }

void Station::setPictures(const QList<QIcon> &treePictures, const QList<QIcon> &iconPictures) {
    m_tree->setPictures(treePictures);
    m_icons->setPictures(iconPictures);
}

// Only an unconfirmed outcome is announced: the row's alarm sound plays, a mail goes out when the
// row mails alarms, and the line is shown as a notice.
void Station::announcePowerOutcome(quint64, int row, int, PowerResult result, const QString &line) {
    if (result != PowerResult::Unconfirmed)
        return;
    m_evaluator->playSoundFor(row, AnnouncementKind::Alarm);
    if (m_evaluator->mailsKind(row, AnnouncementKind::Alarm))
        m_notificationMail->eMailSend1(row, {line});
    m_notices->tell(line);
}

// Runs the callback for each datagram; Qt ends the connection when context is destroyed.
void Station::watchDatagrams(const QObject *context, std::function<void()> onDatagram) {
    connect(m_receiver.get(), &UdpReceiver::datagramReceived, context,
            [onDatagram = std::move(onDatagram)] { onDatagram(); });
}

quint64 Station::datagramsOverrun() const { return m_receiver->droppedCount(); }

// State and signals change only on a real change, so repeated starts or stops emit nothing; the
// evaluator hears it first.
void Station::setMonitoring(bool running) {
    if (running == m_monitoring)
        return;
    m_monitoring = running;
    m_evaluator->setMonitoring(running);
    // Held changes and reminders belong to a watch that runs; a stopped station owes nothing.
    if (!running)
        m_notificationGate->forgetAll();
    emit monitoringChanged(running);
    emit indicatorChanged(indicatorText());
}

// Emits only when visibility actually changes, as setTempPanelVisible does.
void Station::setBlinkVisible(bool visible) {
    if (visible == m_blinkVisible)
        return;
    m_blinkVisible = visible;
    emit blinkVisibleChanged(visible);
}

void Station::setTempPanelVisible(bool visible) {
    if (visible == m_tempPanelVisible)
        return;
    m_tempPanelVisible = visible;
    emit tempPanelVisibleChanged(visible);
}
