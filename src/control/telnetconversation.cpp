/*
 * Drives a telnet dialogue with a power controller as a timed state machine, and shapes what it
 * learns for the registration dialog and for power commands. tenletcnt resets all state, arms
 * Timer1 and connects; the connected signal starts a short pause, pieces arriving during it are
 * held, and sendFirstLine then sends an empty line and replays them. Each received piece is added
 * to m_buffer by appendLimited, and IdTelnet1DataAvailable moves m_step on when a marker character
 * appears, sending the next line; setStep empties the buffer so each step sees only text that came
 * after its own line. The time limit, a lost connection or a final answer all lead to finish,
 * which stops everything and emits finished.
 */
#include "control/telnetconversation.h"

#include "data/devicetables.h"
#include "data/devicetext.h"
#include "data/passcodec.h"
#include "data/texthelpers.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

constexpr QChar kCr(u'\r');
// Pieces that arrive during the pause after connecting are kept up to this many characters;
// the oldest go first, as the buffer rule would drop them anyway.
constexpr qsizetype kHeldLimit = 16 * 1024;

// Words by which a device refuses a command line instead of carrying it out.
const QLatin1StringView kRefusalWords[] = {
    QLatin1StringView("not found"), QLatin1StringView("no such"), QLatin1StringView("error"),
    QLatin1StringView("invalid"),   QLatin1StringView("denied"),  QLatin1StringView("incorrect"),
};

} // namespace

QString TelnetAnswers::outletName(int k) const {
    return CsvField(AnsOlName, k);
}

// Lines are broken with a bare carriage return; outlets are numbered from 1, so with outletCount 3
// the text ends with three lines "アウトレット1:", "アウトレット2:" and "アウトレット3:", each followed by that
// outlet's name.
QString telnetConfirmationText(const TelnetAnswers &answers, int outletCount) {
    QString text = QStringLiteral("下記の情報を設定に入力しますか？") + kCr + kCr + QStringLiteral("機器名称 : ") +
                   answers.AnsSysName + kCr + kCr;
    for (int k = 1; k <= outletCount; ++k)
        text += QStringLiteral("アウトレット") + QString::number(k) + u':' + answers.outletName(k) + kCr;
    return text;
}

TelnetAnswers cleanedAnswers(const TelnetAnswers &received) {
    TelnetAnswers answers;
    // Records the caption of every field that cleanDeviceText refuses and puts an empty text in
    // its place, so one bad field does not lose the others.
    const auto take = [&answers](const QString &text, const QString &caption) {
        const std::optional<QString> clean = cleanDeviceText(text);
        if (!clean)
            answers.refused << caption;
        return clean.value_or(QString());
    };
    answers.AnsSysName = take(received.AnsSysName, QStringLiteral("機器名称"));
    answers.AnsSysDescr = take(received.AnsSysDescr, QStringLiteral("機器情報"));
    // Outlet names are cleaned one by one and joined again with ","; the caption number is the
    // position from 1, so a refused second name is listed as "アウトレット名称2".
    QStringList names = received.AnsOlName.split(u',');
    for (qsizetype k = 0; k < names.size(); ++k)
        names[k] = take(names[k], QStringLiteral("アウトレット名称") + QString::number(k + 1));
    answers.AnsOlName = names.join(u',');
    return answers;
}

QString telnetRefusalText(const TelnetAnswers &answers) {
    if (answers.refused.isEmpty())
        return {};
    return QStringLiteral("機器から受信した次の情報は正しいShift-JISの文字ではないため、空欄にします。") + kCr + kCr +
           answers.refused.join(kCr);
}

quint16 telnetPortFromText(const QString &text) {
    bool ok = false;
    // Only base 10 is read, so "0023" gives 23; "0", "70000", "" or "23a" all fail the check and
    // give 0, which callers treat as no port.
    const uint port = text.trimmed().toUInt(&ok, 10);
    return ok && port >= 1 && port <= 65535 ? quint16(port) : 0;
}

TelnetTarget telnetCommandTarget(const DeviceTables &tables, int row, const TelnetTarget &fallback) {
    const QString setting = tables.StringGrid1.cell(DeviceColumn::ConnectSetting, row);
    TelnetTarget target;
    // When field 6 is "1" the host comes from the row's IpAddress column; otherwise field 2 of the
    // setting is used as the host.
    target.host = CsvField(setting, 6) == QLatin1String("1") ? tables.StringGrid1.cell(DeviceColumn::IpAddress, row)
                                                             : CsvField(setting, 2);
    target.password = PassDecode(CsvField(setting, 4));
    // An empty password or port 0 from the row falls back to the caller's defaults, each
    // independently of the other.
    if (target.password.isEmpty())
        target.password = fallback.password;
    target.port = telnetPortFromText(CsvField(setting, 5));
    if (target.port == 0)
        target.port = fallback.port;
    return target;
}

QString powerCommandLine(PowerAction action, int outlet) {
    // Any action other than On and Off is sent as "POR".
    const char *verb = action == PowerAction::On ? "PON" : action == PowerAction::Off ? "POF" : "POR";
    return QLatin1String(verb) + QString::number(outlet);
}

bool answerRefusesCommand(const QString &answer) {
    return std::any_of(std::begin(kRefusalWords), std::end(kRefusalWords),
                       [&answer](QLatin1StringView word) { return answer.contains(word, Qt::CaseInsensitive); });
}

QString quotedAnswer(const QString &answer) {
    QString text = answer;
    // Line breaks and tabs become blanks before cleaning, so words on either side stay apart; the
    // replacement character becomes "?" so undecodable bytes stay visible in the quote.
    for (QChar &c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
        else if (c == QChar::ReplacementCharacter)
            c = u'?';
    }
    // A refused answer quotes as empty; runs of blanks collapse to one before the text is cut to
    // AnswerQuoteLength characters.
    return cleanDeviceText(text).value_or(QString()).simplified().left(AnswerQuoteLength);
}

TelnetConversation::TelnetConversation(QObject *parent) : QObject(parent) {
    Timer1.setSingleShot(true);
    m_loginPause.setSingleShot(true);
    m_loginPause.setInterval(DefaultLoginPauseMs);
    // Both timers are single-shot: Timer1 ends the conversation once, and the login pause sends
    // the first line once per connection.
    connect(&Timer1, &QTimer::timeout, this, &TelnetConversation::Timer1Timer);
    connect(&m_loginPause, &QTimer::timeout, this, &TelnetConversation::sendFirstLine);
    connect(&IdTelnet1, &TelnetClient::connected, this, &TelnetConversation::IdTelnet1Connected);
    connect(&IdTelnet1, &TelnetClient::dataAvailable, this, &TelnetConversation::IdTelnet1DataAvailable);
    // Once the connection is gone the dialogue cannot finish: end it now instead of at the limit.
    connect(&IdTelnet1, &TelnetClient::disconnected, this, &TelnetConversation::endSoon);
    connect(&IdTelnet1, &TelnetClient::errorOccurred, this, &TelnetConversation::endSoon);
}

QString TelnetConversation::endingMessage(Ending ending) {
    switch (ending) {
    case Ending::WrongPassword:
        return QStringLiteral("パスワードが違います");
    case Ending::TimeOut:
        return QStringLiteral("接続が出来ませんでした");
    case Ending::Information:
    case Ending::CommandDone:
        break;
    }
    return {};
}

void TelnetConversation::appendLimited(QString &buffer, const QString &piece) {
    const qsizetype k = piece.size();
    // For example a 250-character buffer and a 10-character piece reach 260, so the buffer keeps
    // its characters 10 to 249 and, with the piece, ends at 250.
    if (buffer.size() + k >= BufferLimit)
        buffer = buffer.mid(k, std::max<qsizetype>(0, BufferLimit - k));
    buffer += piece;
}

QString TelnetConversation::answerValue(const QString &buffer) {
    const qsizetype equals = buffer.indexOf(u'=');
    if (equals < 0)
        return {};
    // The "+ 2" skips the "=" and the opening quote: for sysName="ab" the rest is ab" and the
    // value is "ab".
    const QString rest = buffer.mid(equals + 2);
    const qsizetype quote = rest.indexOf(u'"');
    return quote < 0 ? QString() : rest.left(quote);
}

void TelnetConversation::tenletcnt(int mode, const QString &command, const TelnetTarget &target) {
    m_mode = mode;
    m_command = command;
    // The old connection is dropped before any state is reset, so whatever its ending set through
    // endSoon is overwritten below, and Timer1 is started again with the full limit.
    IdTelnet1.disconnectFromHost();
    m_loginPause.stop();
    m_pausing = false;
    m_held.clear();
    m_heldChars = 0;

    IdTelnet1.setPort(target.port);
    m_password = target.password;
    m_buffer.clear();
    m_commandAnswer.clear();
    m_answers = {};
    m_step = Idle;
    m_modelAsked = false;
    m_connected = false;
    m_failure = Failure::None;
    m_running = true;

    Timer1.start(m_timeLimitMs);
    if (!target.host.isEmpty())
        IdTelnet1.connectToHost(target.host);
}

void TelnetConversation::IdTelnet1Connected() {
    if (!m_running)
        return;
    m_connected = true;
    setStep(WaitPasswordPrompt);
    // The password prompt is not looked for until the pause has ended and the empty line has gone
    // out.
    m_pausing = true;
    m_loginPause.start();
}

void TelnetConversation::sendFirstLine() {
    m_pausing = false;
    IdTelnet1.sendLine(QString());
    // The held list is taken out first so replayed pieces are not held again; the replay stops as
    // soon as one piece finishes the conversation.
    const QStringList held = std::exchange(m_held, QStringList());
    m_heldChars = 0;
    for (const QString &piece : held) {
        if (!m_running)
            break;
        IdTelnet1DataAvailable(piece);
    }
}

void TelnetConversation::IdTelnet1DataAvailable(const QString &text) {
    if (m_pausing) {
        m_held.append(text);
        m_heldChars += text.size();
        // Oldest pieces are dropped until the total fits, but the last piece always stays.
        while (m_heldChars > kHeldLimit && m_held.size() > 1)
            m_heldChars -= m_held.takeFirst().size();
        return;
    }
    appendLimited(m_buffer, text);
    switch (m_step) {
    case WaitPasswordPrompt:
        // Any ":" counts as the password prompt.
        if (m_buffer.contains(u':')) {
            setStep(WaitLogin);
            IdTelnet1.sendLine(m_password);
        }
        break;
    case WaitLogin:
        // "Inco" is checked before ">", so an answer carrying both ends as a wrong password.
        if (m_buffer.contains(QLatin1String("Inco"))) {
            setStep(Idle);
            finish(Ending::WrongPassword);
        } else if (m_buffer.contains(u'>')) {
            if (m_mode == InformationQuery) {
                setStep(WaitOutletNames);
                IdTelnet1.sendLine(QStringLiteral("?debOlName"));
            } else {
                setStep(WaitAcknowledge);
                IdTelnet1.sendLine(m_command);
            }
        }
        break;
    case WaitOutletNames:
        if (m_buffer.contains(u'=')) {
            m_answers.AnsOlName = answerValue(m_buffer);
            setStep(WaitDescription);
            IdTelnet1.sendLine(QStringLiteral("?sysDescr"));
        }
        break;
    case WaitDescription:
        if (m_buffer.contains(u'=')) {
            m_answers.AnsSysDescr = answerValue(m_buffer);
            setStep(WaitName);
            IdTelnet1.sendLine(QStringLiteral("?sysName"));
        } else if (!m_modelAsked && m_buffer.contains(QLatin1String("found."))) {
            // Asked once, with the buffer emptied: a "found." still lying in the buffer must not
            // send "?model" again for every later piece, whose extra answers would be taken
            // for the device name.
            m_modelAsked = true;
            m_buffer.clear();
            IdTelnet1.sendLine(QStringLiteral("?model"));
        }
        break;
    case WaitName:
        if (m_buffer.contains(u'=')) {
            m_answers.AnsSysName = answerValue(m_buffer);
            setStep(Idle);
            finish(Ending::Information);
        }
        break;
    case WaitAcknowledge:
        // The first "." closes the acknowledgement; the whole buffer up to then, refusal words
        // included, is kept for commandAnswer.
        if (m_buffer.contains(u'.')) {
            m_commandAnswer = m_buffer;
            setStep(Idle);
            finish(Ending::CommandDone);
        }
        break;
    default:
        break;
    }
}

void TelnetConversation::Timer1Timer() {
    if (!m_running)
        return;
    // A cause already noted by endSoon (Refused or Closed) is kept; only a plain timeout is
    // reported as TimeLimit.
    if (m_failure == Failure::None)
        m_failure = Failure::TimeLimit;
    finish(Ending::TimeOut);
}

void TelnetConversation::endSoon() {
    if (!m_running)
        return;
    if (m_failure == Failure::None)
        m_failure = m_connected ? Failure::Closed : Failure::Refused;
    // The ending goes through Timer1 with a 1 ms delay, so finish runs from the event loop and not
    // inside the client's signal.
    Timer1.start(1);
}

void TelnetConversation::setStep(int step) {
    m_step = step;
    // Clearing here means the markers looked for in the next step cannot come from the answer to
    // the previous line.
    m_buffer.clear();
}

void TelnetConversation::finish(Ending ending) {
    // Everything is settled before the signal: its receiver may show a modal message or start
    // the next conversation, and the time limit must not fire behind the message.
    m_running = false;
    Timer1.stop();
    m_loginPause.stop();
    m_pausing = false;
    m_held.clear();
    m_heldChars = 0;
    IdTelnet1.disconnectFromHost();
    m_step = Idle;
    if (ending == Ending::CommandDone)
        m_buffer.clear();
    if (ending == Ending::Information)
        m_answers = cleanedAnswers(m_answers);
    // Answers are sent only for an Information ending; every other ending sends empty answers.
    const TelnetAnswers answers = ending == Ending::Information ? m_answers : TelnetAnswers();
    emit finished(ending, m_mode, endingMessage(ending), answers);
}
