/*
 * Serves a telnet dialogue for one simulated controller on the loopback address. The service
 * accepts every pending connection and hands each socket to a session, which feeds incoming bytes
 * to libtelnet; libtelnet calls back with bytes to write, with decoded data, and with option
 * events. Data is cut into lines, each line first checked against the password and, once logged
 * in, answered as a query or power command. Power commands reach the outside only through the
 * service's powerCommand signal, and all text is converted to and from CP932.
 */
#include "sim/simtelnetservice.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpSocket>

#include <cstddef>
#include <libtelnet.h>

#include <memory>

namespace {

// The service asks for the terminal type and offers nothing else but suppressed go-ahead.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

} // namespace

// One client connection: the protocol state and the line dialogue. Deletes itself when the
// connection ends.
class SimTelnetSession final : public QObject {
public:
    // The session is a child of the service and the socket a child of the session, so either is
    // destroyed with its owner.
    SimTelnetSession(SimTelnetService *service, QTcpSocket *socket)
        : QObject(service), m_service(service), m_socket(socket), m_telnet(nullptr, &telnet_free),
          m_decoder("CP932"), m_encoder("CP932") {
        m_socket->setParent(this);
        // The session pointer is libtelnet's user data, which eventHandler casts back; telnet_free
        // releases the state with the session.
        m_telnet.reset(telnet_init(kOptions, &SimTelnetSession::eventHandler, 0, this));
        connect(m_socket, &QTcpSocket::readyRead, this, &SimTelnetSession::readInput);
        // Deleting the session on disconnect also deletes its child socket.
        connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        // Asks the client to announce its terminal type; its WILL reply is answered in
        // handleEvent.
        telnet_negotiate(m_telnet.get(), TELNET_DO, TELNET_TELOPT_TTYPE);
        send(QStringLiteral("\r\nSimulated power controller %1\r\nPassword: ").arg(m_service->sysName()));
    }

private:
    enum class State { Password, LoggedIn };

    static void eventHandler(telnet_t *, telnet_event_t *event, void *user) {
        static_cast<SimTelnetSession *>(user)->handleEvent(event);
    }

    void handleEvent(telnet_event_t *event) {
        switch (event->type) {
        case TELNET_EV_SEND:
            // Everything libtelnet produces, both escaped text and negotiation, leaves through
            // here.
            m_socket->write(event->data.buffer, qint64(event->data.size));
            break;
        case TELNET_EV_DATA:
            collect(QByteArrayView(event->data.buffer, qsizetype(event->data.size)));
            break;
        case TELNET_EV_WILL:
            // Once the client agrees, a SEND request follows; its answer arrives as a TTYPE IS
            // event.
            if (event->neg.telopt == TELNET_TELOPT_TTYPE)
                telnet_ttype_send(m_telnet.get());
            break;
        case TELNET_EV_TTYPE:
            if (event->ttype.cmd == TELNET_TTYPE_IS)
                emit m_service->terminalTypeReceived(QString::fromLatin1(event->ttype.name));
            break;
        case TELNET_EV_ERROR:
            // A protocol error drops the connection at once without a closing handshake.
            m_socket->abort();
            break;
        default:
            break;
        }
    }

    void readInput() {
        // Stops as soon as a handler has closed the socket (quit or the last wrong password), so
        // input after that is never read.
        while (m_socket->bytesAvailable() > 0 && m_socket->state() == QAbstractSocket::ConnectedState) {
            const QByteArray piece = m_socket->read(4096);
            telnet_recv(m_telnet.get(), piece.constData(), std::size_t(piece.size()));
        }
    }

    // Splits the input into lines at LF (a CR before it, or a CR followed by NUL, ends a line
    // too); a line longer than MaxLineBytes keeps only its start.
    void collect(QByteArrayView bytes) {
        for (const char c : bytes) {
            if (c == '\n' || c == '\r') {
                // CR ends a line and a following LF is swallowed, so "ab\r\n" yields one line
                // "ab", while "ab\n\n" yields "ab" and an empty line. A NUL after CR is dropped
                // below.
                if (c == '\r' || !m_lastWasCr)
                    handleLine(std::exchange(m_line, QByteArray()));
                m_lastWasCr = c == '\r';
                continue;
            }
            m_lastWasCr = false;
            // Bytes past MaxLineBytes are discarded until the line ends.
            if (c != '\0' && m_line.size() < SimTelnetService::MaxLineBytes)
                m_line.append(c);
        }
    }

    void handleLine(const QByteArray &bytes) {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        // Surrounding blanks are trimmed, so " PON1 " is treated as "PON1".
        const QString line = QString(m_decoder.decode(bytes)).trimmed();
        if (m_state == State::Password) {
            // The empty line a client sends to wake the device is no attempt.
            if (line.isEmpty())
                return;
            // An exact, case-sensitive comparison with the configured password.
            if (line == m_service->setup().password) {
                m_state = State::LoggedIn;
                send(QStringLiteral("\r\nLogin OK\r\n") + prompt());
            } else if (++m_failures >= SimTelnetService::PasswordTries) {
                send(QStringLiteral("\r\nIncorrect password\r\n"));
                m_socket->disconnectFromHost();
            } else {
                send(QStringLiteral("\r\nIncorrect password\r\nPassword: "));
            }
            return;
        }
        // A blank line when logged in just repeats the prompt.
        if (line.isEmpty()) {
            send(prompt());
            return;
        }
        // After quit the socket is no longer connected, so send drops the prompt.
        send(answer(line) + prompt());
    }

    QString answer(const QString &line) {
        if (line == QLatin1String("?debOlName"))
            return QStringLiteral("debOlName=\"%1\"\r\n").arg(m_service->outletNames());
        // A device without sysDescr falls through to "Command not found.".
        if (line == QLatin1String("?sysDescr") && m_service->setup().knowsSysDescr)
            return QStringLiteral("sysDescr=\"%1\"\r\n").arg(m_service->sysDescr());
        if (line == QLatin1String("?model"))
            return QStringLiteral("model=\"%1\"\r\n").arg(m_service->model());
        if (line == QLatin1String("?sysName"))
            return QStringLiteral("sysName=\"%1\"\r\n").arg(m_service->sysName());
        if (line == QLatin1String("quit") || line == QLatin1String("exit")) {
            m_socket->disconnectFromHost();
            return {};
        }
        // Case-sensitive and anchored: "PON 3", "POF12" and "POR03" match, "pon3" and "PON  3" do
        // not; "PON 0" matches but is then rejected as out of range.
        static const QRegularExpression power(QStringLiteral("^PO([NFR]) ?(\\d{1,2})$"));
        const QRegularExpressionMatch match = power.match(line);
        if (match.hasMatch()) {
            const int outlet = match.captured(2).toInt();
            if (outlet < 1 || outlet > m_service->setup().outlets)
                return QStringLiteral("No such outlet\r\n");
            const QChar kind = match.captured(1).at(0);
            const SimTelnetService::Power action = kind == u'N'   ? SimTelnetService::Power::On
                                                   : kind == u'F' ? SimTelnetService::Power::Off
                                                                  : SimTelnetService::Power::Reboot;
            // Simulator connects in the same thread, so the outlet is switched before "OK." is
            // sent.
            emit m_service->powerCommand(action, outlet);
            return QStringLiteral("OK.\r\n");
        }
        return QStringLiteral("Command not found.\r\n");
    }

    // With device number 7 this is "SIM007> ".
    QString prompt() const { return m_service->sysName() + QStringLiteral("> "); }

    void send(const QString &text) {
        if (text.isEmpty() || m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        // telnet_send escapes IAC bytes and passes the result back through a SEND event.
        const QByteArray bytes = m_encoder.encode(text);
        telnet_send(m_telnet.get(), bytes.constData(), std::size_t(bytes.size()));
    }

    SimTelnetService *m_service;
    QTcpSocket *m_socket;
    std::unique_ptr<telnet_t, void (*)(telnet_t *)> m_telnet;
    QStringDecoder m_decoder;
    QStringEncoder m_encoder;
    QByteArray m_line;
    bool m_lastWasCr = false;
    State m_state = State::Password;
    int m_failures = 0;
};

SimTelnetService::SimTelnetService(const Setup &setup, QObject *parent) : QObject(parent), m_setup(setup) {
    connect(&m_server, &QTcpServer::newConnection, this, &SimTelnetService::acceptConnections);
}

bool SimTelnetService::listen(quint16 port, QString *error) {
    // Port 0 lets the system choose; port() reports the one taken.
    if (m_server.listen(QHostAddress::LocalHost, port))
        return true;
    *error = QStringLiteral("cannot listen for telnet on 127.0.0.1:%1: %2").arg(port).arg(m_server.errorString());
    return false;
}

QString SimTelnetService::sysName() const {
    // Zero-padded to three digits: 7 gives SIM007, while 1234 stays SIM1234.
    return QStringLiteral("SIM%1").arg(m_setup.number, 3, 10, QLatin1Char('0'));
}

QString SimTelnetService::sysDescr() const {
    return QStringLiteral("Simulated power controller, %1 outlets").arg(m_setup.outlets);
}

QString SimTelnetService::model() const {
    return QStringLiteral("SIM-PC%1").arg(m_setup.outlets);
}

QString SimTelnetService::outletNames() const {
    QStringList names;
    for (int k = 1; k <= m_setup.outlets; ++k)
        names << QStringLiteral("電源%1").arg(k);
    return names.join(QLatin1Char(','));
}

void SimTelnetService::acceptConnections() {
    // Drains every pending connection; each session is owned by the service through its parent.
    while (QTcpSocket *socket = m_server.nextPendingConnection())
        new SimTelnetSession(this, socket);
}
