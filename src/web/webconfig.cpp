/*
 * Reads the status server's YAML web configuration into a WebConfig. loadWebConfig reads the file
 * up to a size limit and hands the parsed tree to configOf, which passes the three top-level
 * sections to tlsSettings, headersOf and usersOf. Every helper checks one node and throws Refusal
 * with that node's line at the first problem, so the first fault ends the reading. loadWebConfig
 * turns that refusal, or a YAML parse error, into a problem text naming the file and line. Paths
 * inside the file are resolved against its folder, and each one is added to WebConfig::files for
 * the watcher to fingerprint.
 */
#include "web/webconfig.h"

#include "data/regularfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslEllipticCurve>
#include <QSslKey>

#include <yaml-cpp/yaml.h>

#include <array>
#include <set>
#include <stdexcept>
#include <string>

namespace {

// A web configuration file is a few lines; anything this big is not one.
constexpr qint64 MaxFileBytes = 1024 * 1024;

// A problem with the line it was found on.
struct Refusal : std::runtime_error {
    Refusal(const YAML::Node &node, const QString &text)
        : std::runtime_error(text.toStdString()), line(node.Mark().is_null() ? 0 : node.Mark().line + 1) {}
    int line;
};

QString fromYaml(const std::string &text) {
    return QString::fromStdString(text);
}

// A null node (a key with nothing after it) passes as well, so an empty section counts as an empty
// map.
void requireMap(const YAML::Node &node, const char *what) {
    if (!node.IsMap() && !node.IsNull())
        throw Refusal(node,
                      QStringLiteral("%1 は項目の並び (name: value) でなければなりません").arg(QLatin1String(what)));
}

// Every key of `node` must be one of `known`.
void refuseUnknownKeys(const YAML::Node &node, const std::set<std::string> &known, const char *where) {
    // Stops at the first unknown key, so the refusal points at that key's own line rather than at
    // the section's.
    for (const auto &entry : node) {
        const std::string key = entry.first.Scalar();
        if (!known.count(key))
            throw Refusal(
                entry.first,
                QStringLiteral("%1 に知らない項目 \"%2\" があります").arg(QLatin1String(where), fromYaml(key)));
    }
}

// Numbers and booleans are scalars too, so `cert_file: 123` yields the text "123". Only maps and
// sequences are refused.
QString scalar(const YAML::Node &node, const char *key) {
    if (!node.IsScalar())
        throw Refusal(node, QStringLiteral("%1 は文字列でなければなりません").arg(QLatin1String(key)));
    return fromYaml(node.Scalar());
}

// A null node gives an empty list, so a key with no value means none. Each item must itself be a
// scalar and is refused at its own line otherwise.
QStringList scalarList(const YAML::Node &node, const char *key) {
    if (node.IsNull())
        return {};
    if (!node.IsSequence())
        throw Refusal(node, QStringLiteral("%1 は一覧 (- value) でなければなりません").arg(QLatin1String(key)));
    QStringList values;
    for (const auto &item : node)
        values << scalar(item, key);
    return values;
}

// Accepts whatever yaml-cpp's bool conversion decodes. A map, a sequence or any other word is
// refused.
bool boolean(const YAML::Node &node, const char *key) {
    bool value = false;
    if (!node.IsScalar() || !YAML::convert<bool>::decode(node, value))
        throw Refusal(node, QStringLiteral("%1 は true か false でなければなりません").arg(QLatin1String(key)));
    return value;
}

// The problem text from regularfile::openForReading is quoted in the refusal. At most MaxFileBytes
// bytes are read. An empty result is refused here, so an empty certificate or key file is named as
// empty rather than failing later with "no PEM".
QByteArray readWhole(const YAML::Node &node, const QString &path, const char *key) {
    QFile file;
    QString problem;
    if (!regularfile::openForReading(file, path, &problem))
        throw Refusal(node, QStringLiteral("%1 %2 を読めません: %3").arg(QLatin1String(key), path, problem));
    const QByteArray bytes = file.read(MaxFileBytes);
    if (bytes.isEmpty())
        throw Refusal(node, QStringLiteral("%1 %2 が空です").arg(QLatin1String(key), path));
    return bytes;
}

// A path of the file is read relative to the file's own folder.
QString resolved(const QDir &folder, const QString &path) {
    // Example: with the configuration in /etc/x and cert_file "../tls/a.pem", absoluteFilePath
    // gives /etc/x/../tls/a.pem and cleanPath turns it into /etc/tls/a.pem. An absolute path is
    // only cleaned.
    return QDir::cleanPath(folder.absoluteFilePath(path));
}

// The text is compared exactly and case-sensitively with the table's names. Anything else is
// refused with the text quoted.
ClientAuth clientAuthNamed(const YAML::Node &node) {
    static const std::pair<const char *, ClientAuth> names[] = {
        {"NoClientCert", ClientAuth::NoClientCert},
        {"RequestClientCert", ClientAuth::RequestClientCert},
        {"RequireAnyClientCert", ClientAuth::RequireAnyClientCert},
        {"VerifyClientCertIfGiven", ClientAuth::VerifyClientCertIfGiven},
        {"RequireAndVerifyClientCert", ClientAuth::RequireAndVerifyClientCert},
    };
    const QString text = scalar(node, "client_auth_type");
    for (const auto &[name, value] : names)
        if (text == QLatin1String(name))
            return value;
    throw Refusal(node, QStringLiteral("client_auth_type \"%1\" は使えません").arg(text));
}

// TLS 1.2 and 1.3 are offered; older versions are not.
int tlsVersion(const YAML::Node &node, const char *key) {
    // Returns 12 or 13 so that protocolFor can compare versions as numbers. The caller uses 0 for
    // "no maximum given".
    const QString text = scalar(node, key);
    if (text == QLatin1String("TLS12"))
        return 12;
    if (text == QLatin1String("TLS13"))
        return 13;
    throw Refusal(node, QStringLiteral("%1 \"%2\" は使えません (TLS12 か TLS13)").arg(QLatin1String(key), text));
}

// The pairs map as follows: (12, 0) → TlsV1_2OrLater, (12, 12) → TlsV1_2, (12, 13) →
// TlsV1_2OrLater, (13, 0) → TlsV1_3OrLater, (13, 13) → TlsV1_3. The pair (13, 12) is refused
// before any choice is made.
QSsl::SslProtocol protocolFor(int minimum, int maximum, const YAML::Node &node) {
    // A maximum of 0 means none was given, so it never conflicts with the minimum.
    if (maximum != 0 && maximum < minimum)
        throw Refusal(node, QStringLiteral("max_version が min_version より古くなっています"));
    if (minimum == 13)
        return maximum == 0 ? QSsl::TlsV1_3OrLater : QSsl::TlsV1_3;
    return maximum == 12 ? QSsl::TlsV1_2 : QSsl::TlsV1_2OrLater;
}

// The TLS 1.2 suites by the names the exporters' files use, and the system library's names for them.
// TLS 1.3 suites are not chosen by the file.
const std::pair<const char *, const char *> CipherNames[] = {
    {"TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256", "ECDHE-ECDSA-AES128-GCM-SHA256"},
    {"TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", "ECDHE-RSA-AES128-GCM-SHA256"},
    {"TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384", "ECDHE-ECDSA-AES256-GCM-SHA384"},
    {"TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", "ECDHE-RSA-AES256-GCM-SHA384"},
    {"TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256", "ECDHE-ECDSA-CHACHA20-POLY1305"},
    {"TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256", "ECDHE-RSA-CHACHA20-POLY1305"},
    {"TLS_ECDHE_ECDSA_WITH_CHACHA20_POLY1305", "ECDHE-ECDSA-CHACHA20-POLY1305"},
    {"TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305", "ECDHE-RSA-CHACHA20-POLY1305"},
    {"TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA", "ECDHE-ECDSA-AES128-SHA"},
    {"TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA", "ECDHE-RSA-AES128-SHA"},
    {"TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA", "ECDHE-ECDSA-AES256-SHA"},
    {"TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA", "ECDHE-RSA-AES256-SHA"},
    {"TLS_RSA_WITH_AES_128_GCM_SHA256", "AES128-GCM-SHA256"},
    {"TLS_RSA_WITH_AES_256_GCM_SHA384", "AES256-GCM-SHA384"},
    {"TLS_RSA_WITH_AES_128_CBC_SHA", "AES128-SHA"},
    {"TLS_RSA_WITH_AES_256_CBC_SHA", "AES256-SHA"},
};

// Each name in the file is first looked up in CipherNames, then among the supported ciphers by
// that library name, restricted to TLS 1.2. An unknown name leaves systemName empty, and a known
// name the library lacks finds no candidate. Either way the cipher stays null and is refused at
// that item's line.
QList<QSslCipher> ciphersNamed(const YAML::Node &node) {
    QList<QSslCipher> ciphers;
    const QList<QSslCipher> available = QSslConfiguration::supportedCiphers();
    for (const auto &item : node) {
        const QString name = scalar(item, "cipher_suites");
        QString systemName;
        for (const auto &[fileName, libraryName] : CipherNames)
            if (name == QLatin1String(fileName))
                systemName = QLatin1String(libraryName);
        QSslCipher cipher;
        for (const QSslCipher &candidate : available)
            if (!systemName.isEmpty() && candidate.name() == systemName && candidate.protocol() == QSsl::TlsV1_2)
                cipher = candidate;
        if (cipher.isNull())
            throw Refusal(item, QStringLiteral("cipher_suites の \"%1\" は使えません").arg(name));
        ciphers << cipher;
    }
    // TLS 1.3 keeps its own suites, which the file does not choose.
    for (const QSslCipher &candidate : available)
        if (candidate.protocol() == QSsl::TlsV1_3)
            ciphers << candidate;
    return ciphers;
}

// Each file name maps to a library short name. A name outside the table, or one the library does
// not know, leaves the curve invalid, and that item is refused. Accepted curves keep the file's
// order.
QList<QSslEllipticCurve> curvesNamed(const YAML::Node &node) {
    static const std::pair<const char *, const char *> names[] = {
        {"CurveP256", "prime256v1"}, {"CurveP384", "secp384r1"}, {"CurveP521", "secp521r1"}, {"X25519", "X25519"}};
    QList<QSslEllipticCurve> curves;
    for (const auto &item : node) {
        const QString name = scalar(item, "curve_preferences");
        QSslEllipticCurve curve;
        for (const auto &[fileName, shortName] : names)
            if (name == QLatin1String(fileName))
                curve = QSslEllipticCurve::fromShortName(QLatin1String(shortName));
        if (!curve.isValid())
            throw Refusal(item, QStringLiteral("curve_preferences の \"%1\" は使えません").arg(name));
        curves << curve;
    }
    return curves;
}

// The steps run in this order: the section's shape and keys are checked, then the certificate and
// key are read, then client authentication, versions, ciphers, curves and the cipher preference
// are set on a copy of the default configuration. Each path goes into `files` as soon as it is
// resolved.
WebTlsSettings tlsSettings(const YAML::Node &node, const QDir &folder, QStringList *files) {
    requireMap(node, "tls_server_config");
    refuseUnknownKeys(node,
                      {"cert_file", "key_file", "client_auth_type", "client_ca_file", "client_allowed_sans",
                       "min_version", "max_version", "cipher_suites", "curve_preferences",
                       "prefer_server_cipher_suites"},
                      "tls_server_config");
    // This is checked before anything is read, so a missing key is refused at the section's line.
    if (!node["cert_file"] || !node["key_file"])
        throw Refusal(node, QStringLiteral("tls_server_config には cert_file と key_file が要ります"));

    WebTlsSettings tls;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    const QString certPath = resolved(folder, scalar(node["cert_file"], "cert_file"));
    *files << certPath;
    // fromData returns every PEM certificate in the file, so a leaf followed by its intermediates
    // becomes the whole chain in file order.
    const QList<QSslCertificate> chain =
        QSslCertificate::fromData(readWhole(node["cert_file"], certPath, "cert_file"), QSsl::Pem);
    if (chain.isEmpty())
        throw Refusal(node["cert_file"], QStringLiteral("cert_file %1 にPEMの証明書がありません").arg(certPath));
    const QString keyPath = resolved(folder, scalar(node["key_file"], "key_file"));
    *files << keyPath;
    const QByteArray keyBytes = readWhole(node["key_file"], keyPath, "key_file");
    QSslKey key;
    // The file does not state the key's algorithm, so RSA is tried first and EC second, and the
    // first that parses is kept. A key of neither kind leaves the key null.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec}) {
        key = QSslKey(keyBytes, algorithm, QSsl::Pem);
        if (!key.isNull())
            break;
    }
    if (key.isNull())
        throw Refusal(node["key_file"], QStringLiteral("key_file %1 にPEMの鍵がありません").arg(keyPath));
    ssl.setLocalCertificateChain(chain);
    ssl.setPrivateKey(key);

    // Without client_auth_type, the NoClientCert default of WebTlsSettings stays.
    if (node["client_auth_type"])
        tls.clientAuth = clientAuthNamed(node["client_auth_type"]);
    const bool verifies = tls.clientAuth == ClientAuth::VerifyClientCertIfGiven ||
                          tls.clientAuth == ClientAuth::RequireAndVerifyClientCert;
    // A CA file may be given with any client_auth_type. It is required only for the two choices
    // that check certificates against it.
    if (node["client_ca_file"]) {
        const QString caPath = resolved(folder, scalar(node["client_ca_file"], "client_ca_file"));
        *files << caPath;
        const QList<QSslCertificate> authorities =
            QSslCertificate::fromData(readWhole(node["client_ca_file"], caPath, "client_ca_file"), QSsl::Pem);
        if (authorities.isEmpty())
            throw Refusal(node["client_ca_file"],
                          QStringLiteral("client_ca_file %1 にPEMの証明書がありません").arg(caPath));
        ssl.setCaCertificates(authorities);
    } else if (verifies) {
        throw Refusal(node, QStringLiteral("client_auth_type が証明書を確かめるのに client_ca_file がありません"));
    }
    // An empty list is allowed with any client_auth_type. A non-empty list needs
    // RequireAndVerifyClientCert, so allowed names are never given without a required, verified
    // certificate to match them against.
    if (node["client_allowed_sans"]) {
        tls.clientAllowedSans = scalarList(node["client_allowed_sans"], "client_allowed_sans");
        if (!tls.clientAllowedSans.isEmpty() && tls.clientAuth != ClientAuth::RequireAndVerifyClientCert)
            throw Refusal(
                node["client_allowed_sans"],
                QStringLiteral("client_allowed_sans には client_auth_type: RequireAndVerifyClientCert が要ります"));
    }
    // NoClientCert asks for nothing. RequestClientCert uses QueryPeer, which asks for a
    // certificate but does not fail without one. RequireAnyClientCert and both verifying choices
    // share VerifyPeer.
    switch (tls.clientAuth) {
    case ClientAuth::NoClientCert:
        ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
        break;
    case ClientAuth::RequestClientCert:
        ssl.setPeerVerifyMode(QSslSocket::QueryPeer);
        break;
    default: // what is then needed and checked is decided on the socket's errors
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        break;
    }

    // With no min_version the minimum is TLS 1.2; with no max_version the maximum is 0, meaning no
    // upper bound. A reversed pair is refused at max_version's line when that key is present,
    // otherwise at the section's line.
    const int minimum = node["min_version"] ? tlsVersion(node["min_version"], "min_version") : 12;
    const int maximum = node["max_version"] ? tlsVersion(node["max_version"], "max_version") : 0;
    ssl.setProtocol(protocolFor(minimum, maximum, node["max_version"] ? node["max_version"] : node));
    // A null cipher_suites or curve_preferences keeps the library's defaults. The sequence check
    // comes before the lookups so that a scalar value gets its own message.
    if (node["cipher_suites"] && !node["cipher_suites"].IsNull()) {
        if (!node["cipher_suites"].IsSequence())
            throw Refusal(node["cipher_suites"], QStringLiteral("cipher_suites は一覧 (- value) でなければなりません"));
        ssl.setCiphers(ciphersNamed(node["cipher_suites"]));
    }
    if (node["curve_preferences"] && !node["curve_preferences"].IsNull()) {
        if (!node["curve_preferences"].IsSequence())
            throw Refusal(node["curve_preferences"],
                          QStringLiteral("curve_preferences は一覧 (- value) でなければなりません"));
        ssl.setEllipticCurves(curvesNamed(node["curve_preferences"]));
    }
    // The file states a preference while Qt's option disables it, so the value is inverted: true
    // clears SslOptionDisableServerCipherPreference and false sets it. Without the key, the
    // default configuration's setting stays.
    if (node["prefer_server_cipher_suites"])
        ssl.setSslOption(QSsl::SslOptionDisableServerCipherPreference,
                         !boolean(node["prefer_server_cipher_suites"], "prefer_server_cipher_suites"));
    tls.ssl = ssl;
    return tls;
}

// Only the five listed security headers may be set, and http2 is checked to be a boolean but not
// used. Each header value is checked for CR and LF, which would otherwise let a value start a
// further header line in the answer.
QList<std::pair<QByteArray, QByteArray>> headersOf(const YAML::Node &node) {
    requireMap(node, "http_server_config");
    refuseUnknownKeys(node, {"headers", "http2"}, "http_server_config");
    if (node["http2"])
        boolean(node["http2"], "http2"); // HTTP/1.1 is what this server speaks either way
    QList<std::pair<QByteArray, QByteArray>> headers;
    const YAML::Node list = node["headers"];
    if (!list)
        return headers;
    requireMap(list, "headers");
    refuseUnknownKeys(list,
                      {"Content-Security-Policy", "X-Frame-Options", "X-Content-Type-Options", "X-XSS-Protection",
                       "Strict-Transport-Security"},
                      "headers");
    for (const auto &entry : list) {
        const QByteArray value = scalar(entry.second, "headers").toUtf8();
        if (value.contains('\r') || value.contains('\n'))
            throw Refusal(entry.second, QStringLiteral("headers の値に改行があります"));
        headers.append(std::pair<QByteArray, QByteArray>(QByteArray::fromStdString(entry.first.Scalar()), value));
    }
    return headers;
}

// A bcrypt hash: "$2a$", "$2b$" or "$2y$", two digits of cost, "$", 53 characters of salt and hash.
int bcryptCost(const QByteArray &hash) {
    // Example: "$2b$12$" followed by 53 characters is 60 bytes with hash[6] == '$', and mid(4, 2)
    // = "12" gives cost 12. A wrong length, prefix or separator, or a cost such as "1x" that is
    // not a number, gives -1.
    if (hash.size() != 60 || !(hash.startsWith("$2a$") || hash.startsWith("$2b$") || hash.startsWith("$2y$")) ||
        hash[6] != '$')
        return -1;
    bool ok = false;
    const int cost = hash.mid(4, 2).toInt(&ok);
    return ok ? cost : -1;
}

// A name is refused when empty or when it holds ':', because a basic authentication credential
// splits the user from the password at the first colon. Each hash is checked for bcrypt shape and
// for a cost of at least MinimumBcryptCost, then kept as UTF-8 bytes.
QMap<QString, QByteArray> usersOf(const YAML::Node &node) {
    requireMap(node, "basic_auth_users");
    QMap<QString, QByteArray> users;
    for (const auto &entry : node) {
        const QString name = scalar(entry.first, "basic_auth_users");
        if (name.isEmpty() || name.contains(QLatin1Char(':')))
            throw Refusal(entry.first, QStringLiteral("basic_auth_users の名前 \"%1\" は使えません").arg(name));
        const QByteArray hash = scalar(entry.second, "basic_auth_users").toUtf8();
        const int cost = bcryptCost(hash);
        if (cost < 0)
            throw Refusal(entry.second, QStringLiteral("%1 のパスワードはbcryptのハッシュではありません").arg(name));
        if (cost < MinimumBcryptCost)
            throw Refusal(entry.second, QStringLiteral("%1 のbcryptのコスト %2 は低すぎます (%3 以上)")
                                            .arg(name)
                                            .arg(cost)
                                            .arg(MinimumBcryptCost));
        users.insert(name, hash);
    }
    return users;
}

// An empty file parses to a null root and yields the defaults: no TLS, no extra headers, no users.
// A null tls_server_config also leaves TLS off, while a null http_server_config or
// basic_auth_users passes as an empty section.
WebConfig configOf(const YAML::Node &root, const QDir &folder) {
    WebConfig config;
    if (root.IsNull())
        return config;
    requireMap(root, "web configuration");
    refuseUnknownKeys(root, {"tls_server_config", "http_server_config", "basic_auth_users"}, "the file");
    if (root["tls_server_config"] && !root["tls_server_config"].IsNull()) {
        config.tlsSettings = tlsSettings(root["tls_server_config"], folder, &config.files);
        config.tls = true;
    }
    if (root["http_server_config"])
        config.headers = headersOf(root["http_server_config"]);
    if (root["basic_auth_users"])
        config.users = usersOf(root["basic_auth_users"]);
    return config;
}

// A line of 0 leaves the line out of the message.
WebConfigLoad refused(const QString &path, int line, const QString &what) {
    WebConfigLoad load;
    load.problem = line > 0 ? QStringLiteral("%1 %2行目: %3").arg(path).arg(line).arg(what)
                            : QStringLiteral("%1: %2").arg(path, what);
    return load;
}

} // namespace

// Reading one byte more than MaxFileBytes separates a file of exactly 1 MiB, which is accepted,
// from a longer one, which is refused, without reading the whole file. Only Refusal and yaml-cpp
// exceptions are caught.
WebConfigLoad loadWebConfig(const QString &path) {
    QFile file;
    QString problem;
    if (!regularfile::openForReading(file, path, &problem))
        return refused(path, 0, QStringLiteral("読めません: ") + problem);
    const QByteArray text = file.read(MaxFileBytes + 1);
    if (text.size() > MaxFileBytes)
        return refused(path, 0, QStringLiteral("大きすぎます"));
    try {
        WebConfigLoad load;
        load.config = configOf(YAML::Load(text.toStdString()), QFileInfo(path).absoluteDir());
        // The configuration file's own path goes first in files, so the watcher fingerprints it
        // together with the certificates and keys it names.
        load.config.files.prepend(path);
        return load;
    } catch (const Refusal &refusal) {
        return refused(path, refusal.line, QString::fromStdString(refusal.what()));
    } catch (const YAML::Exception &error) {
        return refused(path, error.mark.is_null() ? 0 : error.mark.line + 1, QString::fromStdString(error.msg));
    }
}
