/*
 * Starts a Python SMTP server script as a child process and gives tests its port, the mails it
 * received and its log. The constructor turns the options into command-line flags, starts the
 * script and waits for its first stdout line, "PORT n"; any failure is kept in m_error and the
 * port stays unset. Each received mail is read back from a JSON record and a matching .eml file in
 * the fixture's folder. The destructor stops the child, and closedPort() offers a port for
 * connection-refused cases.
 */
#include "support/smtpserverfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

namespace {

// Debian's own interpreter: the one python3-aiosmtpd is installed for.
const QString kPython = QStringLiteral("/usr/bin/python3");

QString supportScript(const QString &name) {
    return QDir(QStringLiteral(ZOT_TEST_FIXTURES "/../support")).absoluteFilePath(name);
}

constexpr int kStartMs = 20000;

} // namespace

SmtpServerFixture::SmtpServerFixture(const QString &user, const QString &password)
    : SmtpServerFixture(Options{user, password, Tls::None, {}, {}, Fault::None}) {}

SmtpServerFixture::SmtpServerFixture(const Options &options) {
    QStringList arguments{supportScript(QStringLiteral("smtpserver.py")), QStringLiteral("--dir"), m_folder.path()};
    if (!options.user.isEmpty())
        arguments << QStringLiteral("--user") << options.user << QStringLiteral("--password") << options.password;
    if (options.tls != Tls::None) {
        arguments << QStringLiteral("--tls")
                  << (options.tls == Tls::StartTls ? QStringLiteral("starttls") : QStringLiteral("implicit"))
                  << QStringLiteral("--cert") << options.certificateFile << QStringLiteral("--key") << options.keyFile;
    }
    switch (options.fault) {
    case Fault::None:
        break;
    case Fault::Silent:
        arguments << QStringLiteral("--fault") << QStringLiteral("silent");
        break;
    case Fault::ClosesInData:
        arguments << QStringLiteral("--fault") << QStringLiteral("close-in-data");
        break;
    case Fault::Busy:
        arguments << QStringLiteral("--fault") << QStringLiteral("busy");
        break;
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(kPython, arguments);
    if (!m_process.waitForStarted(kStartMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(kPython, m_process.errorString());
        return;
    }
    // The server prints its port once it listens.
    QByteArray output;
    // Reads until a newline arrives or a wait fails; each wait may take up to 20 s.
    while (!output.contains('\n') && m_process.waitForReadyRead(kStartMs))
        output += m_process.readAllStandardOutput();
    const QByteArray line = output.trimmed();
    // The error text includes stderr, where the script's own failure is expected to show.
    if (!line.startsWith("PORT ")) {
        m_error = QStringLiteral("SMTP server did not start: %1 %2")
                      .arg(QString::fromUtf8(line), QString::fromUtf8(m_process.readAllStandardError()));
        return;
    }
    // mid(5) skips "PORT ", so "PORT 2525" gives 2525; a non-number gives 0.
    m_port = quint16(line.mid(5).toUInt());
}

SmtpServerFixture::~SmtpServerFixture() {
    // Asks politely first, and kills only if the script is still running after 5 s.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QList<SmtpServerFixture::ReceivedMail> SmtpServerFixture::mails() const {
    QList<ReceivedMail> result;
    const QDir folder(m_folder.path());
    // QDir::Name sorts the records by file name, which sets the order of the returned list.
    const QStringList records = folder.entryList({QStringLiteral("mail-*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : records) {
        QFile record(folder.absoluteFilePath(name));
        // An unreadable record is skipped, not returned half-filled.
        if (!record.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject json = QJsonDocument::fromJson(record.readAll()).object();
        ReceivedMail mail;
        mail.envelopeFrom = json.value(QStringLiteral("from")).toString();
        for (const QJsonValue &r : json.value(QStringLiteral("rcpt")).toArray())
            mail.recipients.append(r.toString());
        mail.authMechanism = json.value(QStringLiteral("auth")).toString();
        mail.tlsVersion = json.value(QStringLiteral("tls")).toString();
        // "mail-1.json" becomes "mail-1.eml", the raw message stored beside its record.
        mail.rawPath = folder.absoluteFilePath(QString(name).replace(QStringLiteral(".json"), QStringLiteral(".eml")));
        QFile raw(mail.rawPath);
        // When the .eml cannot be opened, raw stays empty while rawPath is still set.
        if (raw.open(QIODevice::ReadOnly))
            mail.raw = raw.readAll();
        result.append(mail);
    }
    return result;
}

QString SmtpServerFixture::log() const {
    QFile file(QDir(m_folder.path()).absoluteFilePath(QStringLiteral("server.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QJsonObject SmtpServerFixture::decode(const ReceivedMail &mail) {
    QProcess decoder;
    decoder.start(kPython, {supportScript(QStringLiteral("maildecode.py")), mail.rawPath});
    // Both a timeout and a nonzero exit give an empty object.
    if (!decoder.waitForFinished(kStartMs) || decoder.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(decoder.readAllStandardOutput()).object();
}

// Binds any free local port and closes it at once, so nothing listens there while it is unused;
// returns 0 when no port can be bound.
quint16 SmtpServerFixture::closedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
