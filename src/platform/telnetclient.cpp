/*
 * Runs a telnet session over a Qt TCP socket with libtelnet. Bytes read from the socket go through
 * telnet_recv, whose events come back through eventHandler into handleEvent; that decodes text
 * bytes from Shift-JIS into m_pending and writes libtelnet's outgoing bytes to the socket.
 * onReadyRead reads in pieces and emits dataAvailable after each one, stops once a byte or time
 * budget is spent, and resumes on the zero-interval m_readMore timer. m_session changes whenever a
 * connection is dropped, so a read loop stops if a handler disconnects during an emit.
 */
#include "platform/telnetclient.h"

#include "platform/sjisbytes.h"

#include <QElapsedTimer>
#include <QSignalBlocker>

#include <cstddef>
#include <libtelnet.h>
#include <utility>

namespace {

// What we offer and accept: we send our terminal type, never echo, and suppress go-ahead.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

} // namespace

// m_telnet starts empty with telnet_free as its deleter; resetSession at the end creates the first
// protocol state.
TelnetClient::TelnetClient(QObject *parent)
    : QObject(parent), m_telnet(nullptr, &telnet_free), m_decoder("CP932"), m_encoder("CP932") {
    connect(&m_socket, &QTcpSocket::connected, this, &TelnetClient::onConnected);
    // While a slice is due at the next turn, new input waits for it: one slice per turn.
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
        if (!m_readMore.isActive())
            onReadyRead();
    });
    connect(&m_socket, &QTcpSocket::disconnected, this, &TelnetClient::onDisconnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TelnetClient::onError);
    // Unread bytes are capped at ReadBufferBytes, so a peer sending faster than the slices are
    // read is held back by TCP rather than by memory growth.
    m_socket.setReadBufferSize(ReadBufferBytes);
    m_readMore.setSingleShot(true);
    m_readMore.setInterval(0);
    connect(&m_readMore, &QTimer::timeout, this, &TelnetClient::onReadyRead);
    resetSession();
}

TelnetClient::~TelnetClient() {
    disconnectFromHost();
}

void TelnetClient::connectToHost(const QString &host) {
    disconnectFromHost();
    resetSession();
    m_socket.connectToHost(host, m_port);
}

bool TelnetClient::isConnected() const {
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void TelnetClient::disconnectFromHost() {
    // Blocking the socket's signals keeps abort from emitting disconnected or errorOccurred for
    // the connection being dropped.
    const QSignalBlocker blocker(m_socket);
    m_socket.abort();
    m_readMore.stop();
    // A read loop still running in onReadyRead sees the new value and stops before it reads the
    // next piece.
    ++m_session;
}

void TelnetClient::sendLine(const QString &text) {
    if (!isConnected())
        return;
    // telnet_send hands the bytes back as TELNET_EV_SEND events, which handleEvent writes to the
    // socket.
    const QByteArray line = m_encoder.encode(text) + QByteArrayLiteral("\r\n");
    telnet_send(m_telnet.get(), line.constData(), std::size_t(line.size()));
}

void TelnetClient::resetSession() {
    m_telnet.reset(telnet_init(kOptions, &TelnetClient::eventHandler, 0, this));
    m_decoder.resetState();
    m_encoder.resetState();
    m_pending.clear();
    m_leadByte = 0;
}

void TelnetClient::decodeShiftJis(QByteArrayView bytes) {
    // A character at a time: the code page converter marks some invalid bytes with U+001A, a
    // control character that a reader could not tell from one the peer sent.
    const auto decodeOne = [this](QByteArrayView character) {
        // Each character is decoded from a fresh state, so nothing from a previous character
        // carries over.
        m_decoder.resetState();
        const QString text = m_decoder.decode(character);
        // Anything other than exactly one UTF-16 unit, or a flagged error, becomes U+FFFD.
        m_pending += m_decoder.hasError() || text.size() != 1 ? QString(QChar::ReplacementCharacter) : text;
    };
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        // A lead byte kept from the previous byte, possibly the end of the previous piece, is
        // joined with this one when this is a valid trail byte. Otherwise the lead becomes U+FFFD
        // and this byte is handled afresh, so a lead followed by an ASCII letter yields U+FFFD and
        // then the letter.
        if (m_leadByte != 0) {
            const char lead = std::exchange(m_leadByte, char(0));
            if (sjisbytes::isTrail(b)) {
                const char pair[] = {lead, byte};
                decodeOne(QByteArrayView(pair, 2));
                continue;
            }
            m_pending += QChar(QChar::ReplacementCharacter);
        }
        if (b < 0x80)
            m_pending += QChar(b);
        else if (sjisbytes::isLead(b))
            m_leadByte = byte;
        else if (sjisbytes::isHalfWidthKana(b))
            decodeOne(QByteArrayView(&byte, 1));
        else
            m_pending += QChar(QChar::ReplacementCharacter);
    }
}

void TelnetClient::eventHandler(telnet_t *, telnet_event_t *event, void *userData) {
    static_cast<TelnetClient *>(userData)->handleEvent(event);
}

void TelnetClient::handleEvent(telnet_event_t *event) {
    switch (event->type) {
    case TELNET_EV_DATA:
        decodeShiftJis(QByteArrayView(event->data.buffer, qsizetype(event->data.size)));
        break;
    case TELNET_EV_SEND:
        m_socket.write(event->data.buffer, qint64(event->data.size));
        break;
    case TELNET_EV_TTYPE:
        // Answers the peer's terminal-type request with the same name that terminalType() reports.
        if (event->ttype.cmd == TELNET_TTYPE_SEND)
            telnet_ttype_is(m_telnet.get(), "dumb");
        break;
    case TELNET_EV_ERROR:
        // A broken negotiation from the peer: start the protocol state afresh and keep the text.
        if (event->error.errcode != TELNET_EOK)
            m_resetPending = true;
        break;
    default:
        break;
    }
}

void TelnetClient::onConnected() {
    emit connected();
}

void TelnetClient::onReadyRead() {
    // Remembering the session lets the loop notice a disconnect made by a handler of
    // dataAvailable.
    const quint64 session = m_session;
    QElapsedTimer turn;
    turn.start();
    qint64 taken = 0;
    while (session == m_session && m_socket.bytesAvailable() > 0) {
        // Checked before each read: with 1024-byte pieces, sixteen pieces reach 16 KiB and the
        // seventeenth waits for m_readMore, unless 2 ms pass first.
        if (taken >= MaxBytesPerTurn || turn.hasExpired(MaxMsPerTurn)) {
            m_readMore.start();
            return;
        }
        const QByteArray piece = m_socket.read(MaxPieceBytes);
        taken += piece.size();
        telnet_recv(m_telnet.get(), piece.constData(), std::size_t(piece.size()));
        // The protocol state is replaced only after telnet_recv has returned, since calling
        // telnet_free from inside its own callback would leave telnet_recv working on freed
        // memory.
        if (m_resetPending) {
            m_resetPending = false;
            m_telnet.reset(telnet_init(kOptions, &TelnetClient::eventHandler, 0, this));
        }
        // Text is emitted per piece, so one signal carries at most the characters decoded from
        // MaxPieceBytes wire bytes.
        if (!m_pending.isEmpty())
            emit dataAvailable(std::exchange(m_pending, QString()));
    }
}

void TelnetClient::onDisconnected() {
    emit disconnected();
}

void TelnetClient::onError(QAbstractSocket::SocketError error) {
    // A peer that closes is reported by disconnected().
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    emit errorOccurred(m_socket.errorString());
}
