/*
 * Turns the mail settings and a list of body lines into one SMTP message and hands it to the SMTP
 * client, then counts how each queued mail ends. send checks the addresses, converts the body to
 * ISO-2022-JP and fills the server, login and envelope from the settings. compose builds the
 * headers, encoding each through Shift JIS and folding long ones. The ids of queued mails are kept
 * in m_pending, and a finished report from the client for any other id is ignored, so only this
 * sender's mails are counted and passed on.
 */
#include "evaluation/mailsend.h"

#include "data/settings.h"
#include "data/sjiscodec.h"
#include "platform/clock.h"
#include "platform/japaneseconverter.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cstdlib>

namespace {

// Length past which folded() breaks a header line.
constexpr qsizetype kFoldWidth = 76;

// A header value never carries a line break of its own: that would start a new header.
QString singleLine(const QString &text) {
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

// Line breaks are flattened first, then the text goes to Shift JIS and through
// JapaneseConverter::encodeHeader.
QByteArray encodedHeader(const QString &text) {
    return JapaneseConverter::encodeHeader(sjis::encode(singleLine(text)));
}

// Folds a header line at spaces so no line grows past the usual width; never between the
// header's name and its value, and a word longer than a line stays whole.
QByteArray folded(const QByteArray &line) {
    // valueStart is the index just past the first ": ", so a header's name and separator are never
    // split. Each cut lands on a space that then opens the next piece, making it a continuation
    // line. Example: an 80-byte line whose last space at or before index 76 sits at 70 becomes
    // bytes 0 to 69, CR LF, then the 10 bytes from that space on.
    const qsizetype valueStart = line.indexOf(": ") + 2;
    QByteArray out;
    qsizetype lineStart = 0;
    while (line.size() - lineStart > kFoldWidth) {
        // lineStart + 1 keeps the loop moving, because each piece after the first starts with the
        // space it was cut at; a space inside the name is passed over by searching forward
        // instead.
        const qsizetype earliest = std::max(lineStart + 1, valueStart);
        qsizetype cut = line.lastIndexOf(' ', lineStart + kFoldWidth);
        if (cut < earliest)
            cut = line.indexOf(' ', earliest);
        // With no space left, the rest goes out as one long line.
        if (cut < 0)
            break;
        out.append(line.mid(lineStart, cut - lineStart)).append("\r\n");
        lineStart = cut;
    }
    return out.append(line.mid(lineStart));
}

// EMAIL.DATA11; the settings loader keeps it within 0 to 2.
SmtpSecurity security(int setting) {
    switch (setting) {
    case 1:
        return SmtpSecurity::StartTls;
    case 2:
        return SmtpSecurity::Tls;
    default:
        return SmtpSecurity::None;
    }
}

QByteArray rfc5322Date(const QDateTime &when) {
    // offsetFromUtc is in seconds, so +32400 gives 540 minutes and the zone "+0900", and -16200
    // gives "-0430".
    const int offsetMinutes = when.offsetFromUtc() / 60;
    const QChar sign = offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int magnitude = std::abs(offsetMinutes);
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(sign)
                             .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
                             .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
    // The C locale keeps the day and month names in English whatever the system locale is.
    return (QLocale::c().toString(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray messageId(const QByteArray &envelopeFrom) {
    static const QRegularExpression plainDomain(QStringLiteral("^[A-Za-z0-9.-]+$"));
    // Without an "@", lastIndexOf gives -1 and the whole text is taken, but the check below
    // replaces it with "localhost". It does the same for any domain holding characters other than
    // letters, digits, dots and hyphens.
    QString domain = QString::fromLatin1(envelopeFrom.mid(envelopeFrom.lastIndexOf('@') + 1));
    if (!envelopeFrom.contains('@') || !plainDomain.match(domain).hasMatch())
        domain = QStringLiteral("localhost");
    return '<' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain.toLatin1() + '>';
}

} // namespace

MailSend::MailSend(SmtpClient &client, const Clock &clock, QObject *parent)
    : QObject(parent), m_client(client), m_clock(clock) {
    // Only ids this sender queued are counted and re-emitted; remove also ends the id's pending
    // state, so a second report for the same id is dropped.
    connect(&m_client, &SmtpClient::finished, this, [this](quint64 id, bool ok, const QString &reason) {
        if (!m_pending.remove(id))
            return;
        ++(ok ? m_mailsSent : m_mailsFailed);
        emit finished(id, ok, reason);
    });
}

bool MailSend::addressTestPasses(const Settings &settings) {
    const auto hasDotAndAt = [](const QString &text) {
        return text.contains(QLatin1Char('.')) && text.contains(QLatin1Char('@'));
    };
    return hasDotAndAt(settings.mailFrom) && settings.mailServer.contains(QLatin1Char('.')) &&
           hasDotAndAt(settings.mailTo);
}

QStringList MailSend::splitAddresses(const QString &destination) {
    QStringList pieces;
    QString piece;
    bool quoted = false;
    for (const QChar c : destination) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char(',') && !quoted) {
            pieces.append(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    pieces.append(piece);
    QStringList addresses;
    for (const QString &p : pieces) {
        const QString trimmed = p.trimmed();
        if (!trimmed.isEmpty())
            addresses.append(trimmed);
    }
    return addresses;
}

QString MailSend::bareAddress(const QString &mailbox) {
    const qsizetype open = mailbox.lastIndexOf(QLatin1Char('<'));
    const qsizetype close = mailbox.indexOf(QLatin1Char('>'), open + 1);
    if (open >= 0 && close > open)
        return mailbox.mid(open + 1, close - open - 1).trimmed();
    return mailbox.trimmed();
}

quint64 MailSend::send(const Settings &settings, const QStringList &body) {
    if (!addressTestPasses(settings))
        return 0;

    const QByteArray converted = convertBody(body);
    const QStringList recipients = splitAddresses(settings.mailTo);

    if (settings.mailAuth == 0)
        m_auth = SmtpAuth::None;
    else if (settings.mailAuth == 1)
        m_auth = SmtpAuth::Login;

    SmtpMessage message;
    message.server = settings.mailServer.trimmed();
    message.port = settings.mailPort;
    message.security = security(settings.mailSecurity);
    message.auth = m_auth;
    message.user = sjis::encode(settings.mailUser);
    message.password = sjis::encode(settings.mailPassword);
    message.envelopeFrom = sjis::encode(bareAddress(settings.mailFrom));
    for (const QString &recipient : recipients)
        message.recipients.append(sjis::encode(bareAddress(recipient)));
    // The Message-ID's domain is taken from the bare envelope sender, not from the display text.
    message.content = compose(settings, recipients, messageId(message.envelopeFrom), converted);

    // An id of 0 from enqueue is not tracked and is returned as it is, so the caller sees the same
    // 0 as for a failed address test.
    const quint64 id = m_client.enqueue(std::move(message));
    if (id != 0)
        m_pending.insert(id);
    return id;
}

// The body's text (every line ended by CR LF) converted to ISO-2022-JP. A line break inside an
// entry counts as a line break of the mail.
QByteArray MailSend::convertBody(const QStringList &body) {
    QString text;
    for (const QString &line : body) {
        QString normalised = line;
        // CR LF and lone CR are turned into LF first, so each break becomes exactly one CR LF.
        // Both "a\r\nb" and "a\rb" end up as "a\r\nb\r\n".
        normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        text += normalised.replace(QLatin1Char('\n'), QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }
    return JapaneseConverter::toIso2022Jp(sjis::encode(text), JapaneseConverter::Code::ShiftJis);
}

QByteArray MailSend::compose(const Settings &settings, const QStringList &recipients, const QByteArray &id,
                             const QByteArray &body) const {
    QList<QByteArray> to;
    // Each recipient is encoded whole, display name included, whereas the envelope uses only the
    // bare address.
    for (const QString &recipient : recipients)
        to.append(encodedHeader(recipient));

    const QList<QByteArray> headers{
        "From: " + encodedHeader(settings.mailFrom),
        "To: " + to.join(", "),
        "Subject: " + encodedHeader(settings.mailSubject),
        "Date: " + rfc5322Date(m_clock.now()),
        "Message-ID: " + id,
        "MIME-Version: 1.0",
        "Content-Type: text/plain; charset=ISO-2022-JP",
        "Content-Transfer-Encoding: 7bit",
        "X-Priority: 3",
    };
    QByteArray content;
    // Each header is folded and ended with CR LF; the extra empty line after the last one
    // separates the headers from the body.
    for (const QByteArray &header : headers)
        content.append(folded(header)).append("\r\n");
    return content.append("\r\n").append(body);
}
