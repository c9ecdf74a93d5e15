#include "platform/maskedurl.h"

#include <QStringList>

namespace {

const QString Hidden = QStringLiteral("***");

// "user:pass" to "user:***", a lone "user" (a token as often as a name) to "***".
QString maskedUserInfo(const QString &userInfo) {
    const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
    return colon < 0 ? Hidden : userInfo.left(colon + 1) + Hidden;
}

// "a=1&b&c=3" to "a=***&***&c=***": a part without a name may be a token on its own.
QString maskedQuery(const QString &query) {
    QStringList parts = query.split(QLatin1Char('&'));
    for (QString &part : parts) {
        if (part.isEmpty())
            continue;
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        part = equals < 0 ? Hidden : part.left(equals + 1) + Hidden;
    }
    return parts.join(QLatin1Char('&'));
}

} // namespace

QString maskedUrl(const QString &url) {
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    const qsizetype authorityStart = schemeEnd < 0 ? 0 : schemeEnd + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < url.size() && !QStringView(u"/?#").contains(url[authorityEnd]))
        ++authorityEnd;
    QString result = url.left(authorityStart);
    const QString authority = url.mid(authorityStart, authorityEnd - authorityStart);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    result += at < 0 ? authority : maskedUserInfo(authority.left(at)) + authority.mid(at);

    const QString rest = url.mid(authorityEnd);
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (question < 0 || (hash >= 0 && hash < question))
        return result + rest;
    const qsizetype queryEnd = hash < 0 ? rest.size() : hash;
    return result + rest.left(question + 1) + maskedQuery(rest.mid(question + 1, queryEnd - question - 1)) +
           rest.mid(queryEnd);
}
