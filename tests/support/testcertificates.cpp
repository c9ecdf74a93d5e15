/*
 * Builds one set of test certificates by running the openssl command into a private temporary
 * folder. It makes two self-signed authorities first, then three server certificates, each from a
 * fresh key and signing request signed by one of those authorities. The accessors only put file
 * names together inside that folder, so callers should check isValid() before using them. The
 * first step that fails stops the chain and leaves its reason in m_error.
 */
#include "support/testcertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Found through the search path, so the tests need openssl installed.
const QString kOpenssl = QStringLiteral("openssl");
// Arguments shared by every request that makes a key: a new P-256 elliptic-curve key, written
// without a passphrase (-nodes) so a server can load it unattended.
const QStringList kEcKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};

} // namespace

// A function-local static, so the openssl runs happen on first use only and every later caller
// shares the same folder and files.
const TestCertificates &TestCertificates::instance() {
    static const TestCertificates certificates;
    return certificates;
}

TestCertificates::TestCertificates() {
    // Without a folder nothing can be written, and setting m_error makes isValid() false.
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    // The authorities must exist before the certificates they sign. The && chain stops at the
    // first failure, so m_error holds only that step's reason, and a failed authority skips every
    // certificate after it. The chain's own result is dropped because m_error already carries the
    // outcome.
    makeAuthority(QStringLiteral("ca")) && makeAuthority(QStringLiteral("untrusted-ca")) &&
        makeServer(QStringLiteral("server"), QStringLiteral("ca"), QStringLiteral("IP:127.0.0.1,DNS:localhost")) &&
        makeServer(QStringLiteral("other-host"), QStringLiteral("ca"), QStringLiteral("DNS:mail.example.jp")) &&
        makeServer(QStringLiteral("stranger"), QStringLiteral("untrusted-ca"),
                   QStringLiteral("IP:127.0.0.1,DNS:localhost"));
}

// Every file name used below is turned into an absolute path inside the temporary folder here.
QString TestCertificates::path(const QString &file) const { return QDir(m_folder.path()).absoluteFilePath(file); }

QString TestCertificates::authorityFile() const { return path(QStringLiteral("ca.pem")); }

TestCertificates::KeyPair TestCertificates::server() const {
    return {path(QStringLiteral("server.pem")), path(QStringLiteral("server.key"))};
}

TestCertificates::KeyPair TestCertificates::otherHost() const {
    return {path(QStringLiteral("other-host.pem")), path(QStringLiteral("other-host.key"))};
}

TestCertificates::KeyPair TestCertificates::stranger() const {
    return {path(QStringLiteral("stranger.pem")), path(QStringLiteral("stranger.key"))};
}

// The two output channels are merged so a failure message carries openssl's own complaint. A run
// fails on a 30-second timeout, a crash or a non-zero exit; m_error then records the arguments,
// Qt's error string and the output.
bool TestCertificates::run(const QStringList &arguments) {
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(kOpenssl, arguments);
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1 failed: %2 %3")
                      .arg(arguments.join(QLatin1Char(' ')), openssl.errorString(),
                           QString::fromUtf8(openssl.readAll()));
        return false;
    }
    return true;
}

// A self-signed (-x509) authority valid for two days, marked critical as a CA with certificate and
// CRL signing usage. Its key and PEM are named after name, which is how makeServer finds them.
bool TestCertificates::makeAuthority(const QString &name) {
    return run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + kEcKey +
               QStringList{QStringLiteral("-keyout"), path(name + QStringLiteral(".key")), QStringLiteral("-out"),
                           path(name + QStringLiteral(".pem")), QStringLiteral("-days"), QStringLiteral("2"),
                           QStringLiteral("-subj"), QStringLiteral("/CN=ZOT-OWL test authority ") + name,
                           QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                           QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
}

bool TestCertificates::makeServer(const QString &name, const QString &authority, const QString &altNames) {
    QFile extensions(path(name + QStringLiteral(".ext")));
    // Without the extension file the signing step cannot run, so the failure is reported here
    // instead.
    if (!extensions.open(QIODevice::WriteOnly)) {
        m_error = extensions.errorString();
        return false;
    }
    // Limits the leaf to server authentication and sets its subject alternative names, which
    // decide the hosts a TLS client will accept it for.
    extensions.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                     "extendedKeyUsage=serverAuth\nsubjectAltName=" +
                     altNames.toLatin1() + '\n');
    extensions.close();
    // Two openssl steps: a key with a signing request that carries only a common name, then
    // signing by the authority with the extension file. The second runs only when the first
    // succeeded.
    return run(QStringList{QStringLiteral("req")} + kEcKey +
               QStringList{QStringLiteral("-keyout"), path(name + QStringLiteral(".key")), QStringLiteral("-out"),
                           path(name + QStringLiteral(".csr")), QStringLiteral("-subj"),
                           QStringLiteral("/CN=") + name}) &&
           run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                path(name + QStringLiteral(".csr")), QStringLiteral("-CA"), path(authority + QStringLiteral(".pem")),
                QStringLiteral("-CAkey"), path(authority + QStringLiteral(".key")), QStringLiteral("-set_serial"),
                QStringLiteral("2"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                extensions.fileName(), QStringLiteral("-out"), path(name + QStringLiteral(".pem"))});
}
