/*
 * Checks loadWebConfig against web.yml texts written into the fixture's certificate folder. A full
 * file must fill the TLS, header and user settings; each TLS version and client-auth type must map
 * onto Qt's socket settings; and each broken file must be refused with a message starting with the
 * path and the line number. The suite shares one certificate set and two bcrypt hashes, cost 10
 * and cost 4. Every load() overwrites the same web.yml, so relative file names in the text resolve
 * beside it.
 */
#include "tlsfixture.h"

#include "web/webconfig.h"

#include <gtest/gtest.h>

#include <QSslCipher>
#include <QSslEllipticCurve>
#include <QSslKey>

using tlsfixture::writeFile;

namespace {

class WebConfigFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        certificates = new tlsfixture::Certificates;
        goodHash = tlsfixture::bcrypt("s3cret", 10);
        // Cost 4 exists only to be refused in the broken-files cases.
        cheapHash = tlsfixture::bcrypt("s3cret", 4);
    }
    static void TearDownTestSuite() { delete certificates; }

    // Writing and loading through the same path ties relative names such as server.crt to the
    // certificate folder.
    WebConfigLoad load(const QByteArray &text) {
        const QString path = certificates->path(QStringLiteral("web.yml"));
        EXPECT_TRUE(writeFile(path, text));
        return loadWebConfig(path);
    }

    static inline tlsfixture::Certificates *certificates = nullptr;
    static inline QByteArray goodHash;
    static inline QByteArray cheapHash;
};

} // namespace

TEST_F(WebConfigFile, AFullFileIsReadWithPathsBesideIt) {
    ASSERT_TRUE(certificates->made) << certificates->error.toStdString();
    const WebConfigLoad read = load("# relative paths are the file's folder's\n"
                                    "tls_server_config:\n"
                                    "  cert_file: server.crt\n"
                                    "  key_file: server.key\n"
                                    "  client_auth_type: RequireAndVerifyClientCert\n"
                                    "  client_ca_file: ca.crt\n"
                                    "  client_allowed_sans: [scraper.example]\n"
                                    "  min_version: TLS12\n"
                                    "  max_version: TLS13\n"
                                    "  cipher_suites: [TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256]\n"
                                    "  curve_preferences: [X25519, CurveP256]\n"
                                    "http_server_config:\n"
                                    "  headers:\n"
                                    "    Strict-Transport-Security: max-age=31536000\n"
                                    "basic_auth_users:\n"
                                    "  prometheus: " +
                                    goodHash + "\n");
    ASSERT_TRUE(read.problem.isEmpty()) << read.problem.toStdString();
    const WebConfig &config = read.config;
    EXPECT_TRUE(config.tls);
    EXPECT_EQ(config.tlsSettings.clientAuth, ClientAuth::RequireAndVerifyClientCert);
    EXPECT_EQ(config.tlsSettings.clientAllowedSans, QStringList{QStringLiteral("scraper.example")});
    EXPECT_EQ(config.tlsSettings.ssl.localCertificate().subjectInfo(QSslCertificate::CommonName),
              QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_FALSE(config.tlsSettings.ssl.privateKey().isNull());
    EXPECT_EQ(config.tlsSettings.ssl.caCertificates().size(), 1);
    EXPECT_EQ(config.tlsSettings.ssl.peerVerifyMode(), QSslSocket::VerifyPeer);
    EXPECT_EQ(config.tlsSettings.ssl.protocol(), QSsl::TlsV1_2OrLater);
    // Only TLS 1.2 ciphers are compared, so TLS 1.3 ciphers the configuration keeps do not affect
    // the check; the suite named in the file must come back under OpenSSL's name for it.
    QStringList tls12;
    for (const QSslCipher &cipher : config.tlsSettings.ssl.ciphers())
        if (cipher.protocol() == QSsl::TlsV1_2)
            tls12 << cipher.name();
    EXPECT_EQ(tls12, QStringList{QStringLiteral("ECDHE-ECDSA-AES128-GCM-SHA256")});
    EXPECT_EQ(config.tlsSettings.ssl.ellipticCurves().size(), 2);
    EXPECT_EQ(config.headers.size(), 1);
    EXPECT_EQ(config.headers.value(0).second, QByteArray("max-age=31536000"));
    EXPECT_EQ(config.users.value(QStringLiteral("prometheus")), goodHash);
    // The file itself comes first, then each referenced file as a full path beside it, in the
    // order cert, key, CA.
    EXPECT_EQ(
        config.files,
        QStringList({certificates->path(QStringLiteral("web.yml")), certificates->path(QStringLiteral("server.crt")),
                     certificates->path(QStringLiteral("server.key")), certificates->path(QStringLiteral("ca.crt"))}));
}

TEST_F(WebConfigFile, VersionsAndClientAuthTypesMapToTheSocketsSettings) {
    ASSERT_TRUE(certificates->made) << certificates->error.toStdString();
    const struct {
        const char *lines;
        QSsl::SslProtocol protocol;
        QSslSocket::PeerVerifyMode mode;
    } cases[] = {
        {"", QSsl::TlsV1_2OrLater, QSslSocket::VerifyNone},
        {"  min_version: TLS13\n", QSsl::TlsV1_3OrLater, QSslSocket::VerifyNone},
        {"  max_version: TLS12\n", QSsl::TlsV1_2, QSslSocket::VerifyNone},
        {"  client_auth_type: RequestClientCert\n", QSsl::TlsV1_2OrLater, QSslSocket::QueryPeer},
        {"  client_auth_type: RequireAnyClientCert\n", QSsl::TlsV1_2OrLater, QSslSocket::VerifyPeer},
        {"  client_auth_type: VerifyClientCertIfGiven\n  client_ca_file: ca.crt\n", QSsl::TlsV1_2OrLater,
         QSslSocket::VerifyPeer},
    };
    for (const auto &c : cases) {
        const WebConfigLoad read =
            load(QByteArray("tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n") + c.lines);
        ASSERT_TRUE(read.problem.isEmpty()) << c.lines << read.problem.toStdString();
        EXPECT_EQ(read.config.tlsSettings.ssl.protocol(), c.protocol) << c.lines;
        EXPECT_EQ(read.config.tlsSettings.ssl.peerVerifyMode(), c.mode) << c.lines;
    }
}

// No tls_server_config means no TLS, and no basic_auth_users means no users; neither is a problem.
TEST_F(WebConfigFile, AnEmptyFileAsksForNothing) {
    const WebConfigLoad read = load("");
    EXPECT_TRUE(read.problem.isEmpty()) << read.problem.toStdString();
    EXPECT_FALSE(read.config.tls);
    EXPECT_TRUE(read.config.users.isEmpty());
}

TEST_F(WebConfigFile, BrokenFilesAreRefusedNamingTheLine) {
    ASSERT_TRUE(certificates->made) << certificates->error.toStdString();
    const QByteArray tls = "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n";
    const struct {
        const char *name;
        QByteArray text;
        // For example "4行目: " followed by the reason; the check only requires that the message
        // starts with path, a space and this text.
        QString problem; // "N行目: " and the start of the reason
    } cases[] = {
        {"unknown key at the top", "basic_auth_users: {}\ntls_config:\n  cert_file: a\n",
         QStringLiteral("2行目: the file に知らない項目 \"tls_config\"")},
        {"unknown TLS key", tls + "  client_ca: ca.crt\n",
         QStringLiteral("4行目: tls_server_config に知らない項目 \"client_ca\"")},
        {"unknown header", "http_server_config:\n  headers:\n    X-Powered-By: me\n",
         QStringLiteral("3行目: headers に知らない項目 \"X-Powered-By\"")},
        {"not YAML", "basic_auth_users:\n  a: [unclosed\n", QStringLiteral("3行目: ")},
        {"a list for a map", "basic_auth_users:\n  - a\n", QStringLiteral("2行目: basic_auth_users は項目の並び")},
        {"cheap bcrypt", "basic_auth_users:\n  alice: " + cheapHash + "\n",
         QStringLiteral("2行目: alice のbcryptのコスト 4 は低すぎます (10 以上)")},
        {"no bcrypt", "basic_auth_users:\n  alice: plain-password\n",
         QStringLiteral("2行目: alice のパスワードはbcryptのハッシュではありません")},
        {"missing certificate", "tls_server_config:\n  cert_file: nowhere.crt\n  key_file: server.key\n",
         QStringLiteral("2行目: cert_file ")},
        {"key that is no key", "tls_server_config:\n  cert_file: server.crt\n  key_file: server.crt\n",
         QStringLiteral("3行目: key_file ")},
        {"no key", "tls_server_config:\n  cert_file: server.crt\n",
         QStringLiteral("2行目: tls_server_config には cert_file と key_file")},
        {"TLS 1.1", tls + "  min_version: TLS11\n", QStringLiteral("4行目: min_version \"TLS11\" は使えません")},
        {"versions crossed", tls + "  min_version: TLS13\n  max_version: TLS12\n",
         QStringLiteral("5行目: max_version が")},
        {"unknown client auth", tls + "  client_auth_type: Always\n",
         QStringLiteral("4行目: client_auth_type \"Always\"")},
        {"verify without a CA", tls + "  client_auth_type: RequireAndVerifyClientCert\n",
         QStringLiteral("2行目: client_auth_type が証明書を確かめるのに client_ca_file がありません")},
        {"SANs without verifying", tls + "  client_ca_file: ca.crt\n  client_allowed_sans: [a.example]\n",
         QStringLiteral("5行目: client_allowed_sans には client_auth_type: RequireAndVerifyClientCert")},
        {"unknown cipher", tls + "  cipher_suites:\n    - TLS_RSA_WITH_RC4_128_SHA\n",
         QStringLiteral("5行目: cipher_suites の \"TLS_RSA_WITH_RC4_128_SHA\" は使えません")},
        {"unknown curve", tls + "  curve_preferences: [CurveP224]\n",
         QStringLiteral("4行目: curve_preferences の \"CurveP224\"")},
    };
    for (const auto &c : cases) {
        const WebConfigLoad read = load(c.text);
        const QString path = certificates->path(QStringLiteral("web.yml"));
        // Each message is compared by prefix, so wording after the expected start can change
        // without breaking these cases.
        EXPECT_TRUE(read.problem.startsWith(path + QLatin1Char(' ') + c.problem))
            << c.name << ": " << read.problem.toStdString();
    }
}

TEST_F(WebConfigFile, AMissingFileIsRefused) {
    const WebConfigLoad read = loadWebConfig(certificates->path(QStringLiteral("absent.yml")));
    // A missing file gives a problem and is not treated like an empty file, which asks for
    // nothing.
    EXPECT_TRUE(read.problem.contains(QStringLiteral("読めません"))) << read.problem.toStdString();
}

// The example the package installs reads, once its certificate and key exist, and its user's
// password is the one its comment gives.
TEST_F(WebConfigFile, TheShippedExampleReads) {
    ASSERT_TRUE(certificates->made) << certificates->error.toStdString();
    QFile example(QStringLiteral(ZOT_TEST_FIXTURES "/../../install/monitoring/web-config.yml"));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    // The example names owl.crt and owl.key, so copies of the fixture's server files stand in
    // under those names.
    ASSERT_TRUE(
        QFile::copy(certificates->path(QStringLiteral("server.crt")), certificates->path(QStringLiteral("owl.crt"))));
    ASSERT_TRUE(
        QFile::copy(certificates->path(QStringLiteral("server.key")), certificates->path(QStringLiteral("owl.key"))));
    const WebConfigLoad read = load(example.readAll());
    ASSERT_TRUE(read.problem.isEmpty()) << read.problem.toStdString();
    EXPECT_TRUE(read.config.tls);
    const QByteArray hash = read.config.users.value(QStringLiteral("prometheus"));
    auto data = std::make_unique<crypt_data>();
    // crypt_rn with the stored hash as its salt gives the same hash back only when the password
    // matches.
    EXPECT_EQ(QByteArray(crypt_rn("change-me", hash.constData(), data.get(), sizeof(crypt_data))), hash);
}
