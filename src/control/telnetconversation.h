#pragma once

#include "domain/poweraction.h"
#include "platform/telnetclient.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class DeviceTables;

// Where a telnet conversation connects and the password it logs in with.
struct TelnetTarget {
    QString host;
    quint16 port = TelnetClient::DefaultPort;
    QString password;
};

// The three answers of an information query.
struct TelnetAnswers {
    QString AnsOlName;   // outlet names separated by ","
    QString AnsSysDescr; // device description (or model)
    QString AnsSysName;  // device name
    // Captions of the answers refused as not valid Shift-JIS ("機器名称", "機器情報",
    // "アウトレット名称2"), in that order; each of them is empty above.
    QStringList refused;

    // Outlet name k (from 1): field k of AnsOlName, empty when absent.
    QString outletName(int k) const;
};
Q_DECLARE_METATYPE(TelnetAnswers)

// The answers as the device sent them made fit for the dialog (cleanDeviceText on the name, the
// description and each outlet name): control characters removed, a refused one emptied and
// listed in `refused`, so the others stay usable.
TelnetAnswers cleanedAnswers(const TelnetAnswers &received);

// The warning shown before the question when answers were refused; empty when none were.
QString telnetRefusalText(const TelnetAnswers &answers);

// The question the registration dialog asks before it copies the answers into its boxes:
// the device name and outlet names 1 to outletCount, lines broken by a single carriage return.
QString telnetConfirmationText(const TelnetAnswers &answers, int outletCount);

// The telnet port of a text such as "23" or "0023": a whole number from 1 to 65535, else 0.
quint16 telnetPortFromText(const QString &text);

// Where a power command for device row `row` goes: the host is the received address (column 6)
// when field 6 of the row's ConnectSetting is "1", else its field 2. The password is the row's
// own stored one (field 4, decoded), the port its field 5; each falls back to `fallback` when
// the row has none (an empty or undecodable password, a port that is not a valid number).
TelnetTarget telnetCommandTarget(const DeviceTables &tables, int row, const TelnetTarget &fallback);

// The power command line for an outlet: "PON", "POF" or "POR" followed by the outlet number.
QString powerCommandLine(PowerAction action, int outlet);

// Whether a device's answer to a command line plainly refuses it ("Command not found.", "Error",
// "Access denied", ...): the words are kept in one table, compared case-insensitively. The device
// ends every answer with "."; this tells a refusal from an acknowledgement.
bool answerRefusesCommand(const QString &answer);

// A device's answer as the audit line quotes it: line breaks and tabs as blanks, control characters and
// terminal sequences removed (cleanDeviceText), bytes that were no Shift-JIS as "?", runs of
// blanks as one, at most AnswerQuoteLength characters.
constexpr int AnswerQuoteLength = 60;
QString quotedAnswer(const QString &answer);

// The telnet conversation engine: logs in to a controller's telnet service and either asks
// for its outlet names, description and name (information query) or sends one command line
// and waits for its acknowledgement (power command). One conversation at a time; starting one
// drops the running one without an ending. Every conversation ends in exactly one of the four
// endings, reported by finished(); the caller shows the message, if any, and asks questions.
// Nothing here blocks: the connect and the pause after it run on the event loop, and Timer1
// limits connect and dialogue together.
class TelnetConversation final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TelnetConversation)

public:
    enum Mode : int { InformationQuery = 0, Command = 1 };
    enum class Ending {
        Information,   // all three answers arrived
        CommandDone,   // the device acknowledged the command
        WrongPassword, // "パスワードが違います"
        TimeOut,       // "接続が出来ませんでした": refused, unreachable, closed early or too slow
    };
    Q_ENUM(Ending)
    // What lies behind a TimeOut ending: the connection could not be made (refused, no such
    // host), the device closed an established connection before the dialogue ended, or the time
    // limit ran out. None for the other endings.
    enum class Failure { None, Refused, Closed, TimeLimit };

    // Steps of TelnetStep.
    enum Step : int {
        Idle = 0,
        WaitPasswordPrompt = 1,
        WaitLogin = 2,
        WaitOutletNames = 3,
        WaitDescription = 4,
        WaitName = 5,
        WaitAcknowledge = 8,
    };

    static constexpr int BufferLimit = 255;
    static constexpr int DefaultTimeLimitMs = 10000;
    static constexpr int DefaultLoginPauseMs = 500;

    explicit TelnetConversation(QObject *parent = nullptr);

    // Starts a conversation: `mode` InformationQuery (command empty) or Command (command is the
    // line to send, for instance from powerCommandLine). An empty host attempts nothing and
    // ends on the time limit.
    void tenletcnt(int mode, const QString &command, const TelnetTarget &target);

    // True from tenletcnt until the ending.
    bool isRunning() const { return m_running; }

    int TelnetStep() const { return m_step; }
    int TelnetMode() const { return m_mode; }
    const QString &TelnetCmd() const { return m_command; }
    const QString &TelnetBuf() const { return m_buffer; }
    const TelnetAnswers &answers() const { return m_answers; }
    // Why the last conversation ended in TimeOut; read it when finished() is emitted.
    Failure failure() const { return m_failure; }
    // What the device sent after the command line, up to and with its acknowledgement (at most
    // the buffer's 255 characters), for a CommandDone ending; empty otherwise.
    const QString &commandAnswer() const { return m_commandAnswer; }

    // The limit on connect and dialogue together (10,000 ms) and the pause between the
    // connection and the first empty line (500 ms); tests shorten them.
    void setTimeLimit(int ms) { m_timeLimitMs = ms; }
    void setLoginPause(int ms) { m_loginPause.setInterval(ms); }

    // The message an ending shows, empty for the two successful ones.
    static QString endingMessage(Ending ending);

    // Appends a received piece by the 255-character rule: when the buffer and the piece of k
    // characters together would reach 255, the buffer first loses its first k characters and is
    // cut to at most 255 - k; a piece longer than 255 characters thus replaces the buffer.
    static void appendLimited(QString &buffer, const QString &piece);

    // The value of a key="value" answer: from the second character after the first "=" up to
    // the next double quote; empty when that quote has not arrived.
    static QString answerValue(const QString &buffer);

signals:
    // One ending of the conversation started with `mode`; `message` is the text to show
    // (empty for Information and CommandDone); `answers` are filled for Information only.
    void finished(TelnetConversation::Ending ending, int mode, const QString &message, const TelnetAnswers &answers);

private:
    void IdTelnet1Connected();
    void IdTelnet1DataAvailable(const QString &text);
    void Timer1Timer();
    void sendFirstLine();
    void endSoon();
    void setStep(int step);
    void finish(Ending ending);

    TelnetClient IdTelnet1;
    QTimer Timer1;
    QTimer m_loginPause;
    int m_timeLimitMs = DefaultTimeLimitMs;
    int m_step = Idle;
    int m_mode = InformationQuery;
    QString m_command;
    QString m_password;
    QString m_buffer;
    QString m_commandAnswer;
    TelnetAnswers m_answers;
    bool m_running = false;
    bool m_connected = false;
    Failure m_failure = Failure::None;
    bool m_modelAsked = false;
    bool m_pausing = false;
    QStringList m_held; // pieces that arrived during the pause, handled after the first line
    qsizetype m_heldChars = 0;
};
