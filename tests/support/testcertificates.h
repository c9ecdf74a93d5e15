#pragma once

#include <QString>
#include <QTemporaryDir>

// Certificates made at test time with the openssl command: an authority the tests trust, a server
// certificate it signed for 127.0.0.1 and localhost, one it signed for another host only, and a
// server certificate for 127.0.0.1 from an authority nobody trusts. Made once per test process.
class TestCertificates final {
public:
    struct KeyPair {
        QString certificateFile;
        QString keyFile;
    };

    static const TestCertificates &instance();

    // False when openssl failed; error() then tells why.
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    QString authorityFile() const; // the trusted authority, PEM
    KeyPair server() const;        // trusted, for 127.0.0.1 and localhost
    KeyPair otherHost() const;     // trusted, but for mail.example.jp only
    KeyPair stranger() const;      // for 127.0.0.1, signed by an untrusted authority

private:
    TestCertificates();
    bool run(const QStringList &arguments);
    bool makeAuthority(const QString &name);
    bool makeServer(const QString &name, const QString &authority, const QString &altNames);
    QString path(const QString &file) const;

    QTemporaryDir m_folder;
    QString m_error;
};
