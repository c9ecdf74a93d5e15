#pragma once

#include <QObject>
#include <QString>
#include <QTcpServer>

// The telnet service of one simulated controller on 127.0.0.1. A client is asked for its
// terminal type, then prompted "Password: "; a wrong password gets "Incorrect password" and a
// new prompt (three tries), the right one the prompt "SIMnnn> ". Logged in, it answers
//   ?debOlName   debOlName="電源1,電源2,..."       (one name per outlet)
//   ?sysDescr    sysDescr="..."   or "Command not found." on a device without it
//   ?model       model="..."
//   ?sysName     sysName="SIMnnn"
//   PONn / POFn / PORn (a blank before n allowed)   "OK." after switching outlet n
// Other lines get "Command not found."; "quit" closes. Text is Shift-JIS, lines end CR LF.
class SimTelnetService final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SimTelnetService)

public:
    enum class Power { On, Off, Reboot };
    Q_ENUM(Power)

    struct Setup {
        quint32 number = 1;
        int outlets = 4;
        QString password = QStringLiteral("tulip");
        bool knowsSysDescr = true;
    };

    // Longest line the service keeps; the rest of a longer line is dropped.
    static constexpr int MaxLineBytes = 512;
    static constexpr int PasswordTries = 3;

    explicit SimTelnetService(const Setup &setup, QObject *parent = nullptr);

    // Listens on 127.0.0.1:port (0: a free port); false with a message on failure.
    bool listen(quint16 port, QString *error);
    quint16 port() const { return m_server.serverPort(); }
    const Setup &setup() const { return m_setup; }

    // The texts the device answers with.
    QString sysName() const;
    QString sysDescr() const;
    QString model() const;
    QString outletNames() const;

signals:
    // A logged-in client switched an outlet (1 to the outlet count).
    void powerCommand(SimTelnetService::Power action, int outlet);
    // A client announced its terminal type.
    void terminalTypeReceived(const QString &terminalType);

private:
    void acceptConnections();

    Setup m_setup;
    QTcpServer m_server;
};
