#pragma once

// Certificates made for a test by the system's openssl in a temporary folder: a CA, the server's
// certificate for 127.0.0.1 signed by it, and two client certificates it signed, naming
// "scraper.example" and "intruder.example"; besides, a bcrypt hash maker and a web configuration
// file writer.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <crypt.h>

#include <memory>

namespace tlsfixture {

struct Certificates {
    QTemporaryDir dir;
    bool made = false;
    QString error;

    QString path(const QString &name) const { return dir.filePath(name); }

    Certificates() {
        // EC keys: made in milliseconds, unlike RSA ones.
        const char *script = R"(set -e
ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
openssl req -x509 $ec -keyout ca.key -out ca.crt -days 2 -subj /CN=test-ca 2>/dev/null
sign() { # name subject san
  openssl req $ec -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
  printf 'subjectAltName=%s\n' "$3" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -out "$1.crt" -extfile "$1.ext" 2>/dev/null
}
sign server /CN=127.0.0.1 IP:127.0.0.1,DNS:localhost
sign scraper /CN=scraper DNS:scraper.example
sign intruder /CN=intruder DNS:intruder.example
openssl req -x509 $ec -keyout stranger.key -out stranger.crt -days 2 -subj /CN=stranger 2>/dev/null
)";
        QProcess openssl;
        openssl.setWorkingDirectory(dir.path());
        openssl.start(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromLatin1(script)});
        made =
            openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
        if (!made)
            error = QString::fromLocal8Bit(openssl.readAllStandardError());
    }
};

// A bcrypt hash of `password` at `cost`, made with the system's crypt.
inline QByteArray bcrypt(const QByteArray &password, int cost) {
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$2b$", cost, nullptr, 0, salt, sizeof salt))
        return {};
    auto data = std::make_unique<crypt_data>();
    const char *hash = crypt_rn(password.constData(), salt, data.get(), sizeof(crypt_data));
    return hash ? QByteArray(hash) : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

inline QByteArray basic(const QByteArray &user, const QByteArray &password) {
    return "Basic " + (user + ':' + password).toBase64();
}

} // namespace tlsfixture
