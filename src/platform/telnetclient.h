#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

struct telnet_t;
union telnet_event_t;

// The station's telnet client (`IdTelnet1`): a TCP connection with telnet option negotiation
// (terminal type "dumb"). Everything is asynchronous on the thread that owns the client: connect
// returns at once and the outcome arrives as a signal. Text is Unicode on this side and
// Shift-JIS on the wire; telnet commands are taken out of what the peer sends, and every byte
// sequence that is not valid Shift-JIS arrives as U+FFFD.
class TelnetClient final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TelnetClient)

public:
    static constexpr quint16 DefaultPort = 23;
    // Received text is handed over in pieces of at most this many bytes, so a peer that floods
    // the connection never makes one piece, nor anything kept from it, grow without bound.
    static constexpr qint64 MaxPieceBytes = 1024;
    // What one turn of the event loop reads at most, in bytes and in time: a peer that floods is
    // read a slice per turn, so the window and the status server keep turning meanwhile.
    static constexpr qint64 MaxBytesPerTurn = 16 * 1024;
    static constexpr int MaxMsPerTurn = 2;
    // What the socket keeps unread; beyond it the peer waits (the system's flow control).
    static constexpr qint64 ReadBufferBytes = 64 * 1024;

    explicit TelnetClient(QObject *parent = nullptr);
    ~TelnetClient() override;

    // The port the next connect uses; 23 at creation.
    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }
    QString terminalType() const { return QStringLiteral("dumb"); }

    // Starts connecting to host on port(); an earlier connection is dropped first without a
    // signal. Ends in connected() or errorOccurred().
    void connectToHost(const QString &host);
    bool isConnected() const;
    // Drops the connection at once; no signal of this connection follows.
    void disconnectFromHost();

    // Sends text followed by carriage return and line feed; ignored while not connected.
    void sendLine(const QString &text);

signals:
    void connected();
    // Received text, with the telnet commands taken out.
    void dataAvailable(const QString &text);
    // The peer closed an established connection.
    void disconnected();
    // Connecting failed (refused, host not found, ...) or the connection broke.
    void errorOccurred(const QString &message);

private:
    static void eventHandler(telnet_t *telnet, telnet_event_t *event, void *userData);
    void handleEvent(telnet_event_t *event);
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onError(QAbstractSocket::SocketError error);
    void resetSession();
    void decodeShiftJis(QByteArrayView bytes);

    QTcpSocket m_socket;
    QTimer m_readMore; // the next slice of input, at the next turn of the event loop
    quint16 m_port = DefaultPort;
    std::unique_ptr<telnet_t, void (*)(telnet_t *)> m_telnet;
    QStringDecoder m_decoder;
    QStringEncoder m_encoder;
    QString m_pending;           // text decoded from the piece being read
    char m_leadByte = 0;         // the first byte of a double-byte character split between pieces
    quint64 m_session = 0;       // changes when a connection is dropped
    bool m_resetPending = false; // the peer broke the protocol; start it afresh after this piece
};
