/*
 * Parses requests incrementally from a growing buffer. read walks the head line by line through
 * takeLine, which dispatches to takeRequestLine and then to takeHeader until the empty line. Parse
 * state lives in the member fields, so a later call resumes at m_lineStart instead of rescanning.
 * Once the head has ended, read waits for the body length given by Content-Length, hands out the
 * request, cuts its bytes from the front and calls startOver, leaving any pipelined bytes for the
 * next call.
 */
#include "web/httprequestreader.h"

#include <QByteArrayView>
#include <QList>

#include <algorithm>
#include <cstring>

namespace {

bool isTokenChar(char c) {
    // Setting bit 0x20 folds ASCII capitals to lowercase, so 'A' (0x41) becomes 'a' (0x61); only
    // bytes in A–Z or a–z end up in the a–z range.
    const char lower = char(c | 0x20);
    // strchr would match the string's terminating NUL, so '\0' is excluded explicitly.
    return (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'z') ||
           (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool isToken(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// A header value: visible characters, blanks and tabs (bytes above 0x7F pass as opaque text).
bool isFieldValue(QByteArrayView text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = uchar(c);
        return (u < 0x20 && u != '\t') || u == 0x7F;
    });
}

// Only origin-form targets pass: an absolute URL or '*' fails the leading '/' test, and spaces,
// controls and DEL are refused.
bool isTarget(QByteArrayView text) {
    return text.startsWith('/') && std::none_of(text.begin(), text.end(), [](char c) {
               const auto u = uchar(c);
               return u <= 0x20 || u == 0x7F;
           });
}

bool sameName(QByteArrayView a, const char *b) {
    return a.compare(QByteArrayView(b), Qt::CaseInsensitive) == 0;
}

} // namespace

HttpRequestReader::HttpRequestReader(qint64 maxRequestBytes) : m_maxBytes(maxRequestBytes) {}

void HttpRequestReader::append(const QByteArray &bytes) {
    m_buffer += bytes;
}

HttpRequestReader::Status HttpRequestReader::read(HttpRequest &request) {
    while (m_headEnd < 0) {
        const qsizetype lineFeed = m_buffer.indexOf('\n', m_lineStart);
        if (lineFeed < 0)
            return m_buffer.size() > m_maxBytes ? Status::TooLarge : Status::Incomplete;
        // A line that ends past the limit is too large even when all its bytes arrived in one
        // chunk.
        if (lineFeed + 1 > m_maxBytes)
            return Status::TooLarge;
        QByteArrayView line(m_buffer.constData() + m_lineStart, lineFeed - m_lineStart);
        if (line.endsWith('\r'))
            line.chop(1);
        m_lineStart = lineFeed + 1;
        switch (takeLine(line)) {
        case Line::Next:
            break;
        case Line::HeadEnded:
            // Setting m_headEnd ends the loop, and later calls go straight to the body-length
            // check.
            m_headEnd = m_lineStart;
            break;
        case Line::Malformed:
            return Status::Malformed;
        }
    }
    // A missing Content-Length means no body. For example, a head of 120 bytes with length 30
    // needs 150 buffered bytes.
    const qint64 length = m_headEnd + std::max<qint64>(m_contentLength, 0);
    if (length > m_maxBytes)
        return Status::TooLarge;
    if (m_buffer.size() < length)
        return Status::Incomplete;
    request = m_request;
    // HTTP/1.0 stays open only with keep-alive and no close; HTTP/1.1 stays open unless close was
    // given, and close wins when both appear.
    request.keepAlive = m_http10 ? m_connectionKeepAlive && !m_connectionClose : !m_connectionClose;
    m_buffer.remove(0, length);
    startOver();
    return Status::Complete;
}

HttpRequestReader::Line HttpRequestReader::takeLine(QByteArrayView line) {
    if (!m_requestLineRead) {
        // Empty lines before a request are tolerated, as clients may send one after a body.
        return line.isEmpty() ? Line::Next : takeRequestLine(line);
    }
    return line.isEmpty() ? Line::HeadEnded : takeHeader(line);
}

HttpRequestReader::Line HttpRequestReader::takeRequestLine(QByteArrayView line) {
    const qsizetype first = line.indexOf(' ');
    // Only the first two spaces split the line, so a third space ends up inside the version, which
    // then fails the exact comparison.
    const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
    if (second < 0)
        return Line::Malformed;
    const QByteArrayView method = line.first(first);
    const QByteArrayView target = line.sliced(first + 1, second - first - 1);
    const QByteArrayView version = line.sliced(second + 1);
    if (!isToken(method) || !isTarget(target))
        return Line::Malformed;
    if (version == QByteArrayView("HTTP/1.0"))
        m_http10 = true;
    else if (version != QByteArrayView("HTTP/1.1"))
        return Line::Malformed;
    m_requestLineRead = true;
    m_request.method = method.toByteArray();
    const qsizetype query = target.indexOf('?');
    m_request.path = (query < 0 ? target : target.first(query)).toByteArray();
    return Line::Next;
}

HttpRequestReader::Line HttpRequestReader::takeHeader(QByteArrayView line) {
    // A line starting with a blank would continue the one before: a folding no client needs.
    const qsizetype colon = line.indexOf(':');
    // A colon at offset 0 means an empty name, and a blank before the colon fails the token test.
    if (colon <= 0 || !isToken(line.first(colon)))
        return Line::Malformed;
    const QByteArrayView name = line.first(colon);
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    if (!isFieldValue(value))
        return Line::Malformed;
    if (sameName(name, "Connection")) {
        for (const QByteArray &option : value.toByteArray().split(',')) {
            const QByteArray word = option.trimmed();
            if (sameName(word, "close"))
                m_connectionClose = true;
            else if (sameName(word, "keep-alive"))
                m_connectionKeepAlive = true;
        }
    } else if (sameName(name, "Content-Length")) {
        // Only bare digits are accepted, so a sign, blank or empty value is malformed.
        if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }) || value.isEmpty())
            return Line::Malformed;
        bool fits = false;
        qint64 length = value.toLongLong(&fits);
        // Overflow and oversized values both become the limit plus one, which the check in read
        // turns into TooLarge. With a limit of 8192, the value 99999999999999999999 becomes 8193.
        if (!fits || length > m_maxBytes)
            length = m_maxBytes + 1; // too large either way
        // A repeated Content-Length is accepted only with the same value.
        if (m_contentLength >= 0 && m_contentLength != length)
            return Line::Malformed;
        m_contentLength = length;
    } else if (sameName(name, "Authorization")) {
        m_request.authorization = value.toByteArray();
    } else if (sameName(name, "Transfer-Encoding")) {
        // The end of such a body is not known without decoding it; nothing here takes a body.
        return Line::Malformed;
    }
    return Line::Next;
}

// m_buffer is left alone so that bytes after the request stay for the next read.
void HttpRequestReader::startOver() {
    m_lineStart = 0;
    m_requestLineRead = false;
    m_http10 = false;
    m_connectionClose = false;
    m_connectionKeepAlive = false;
    m_contentLength = -1;
    m_headEnd = -1;
    m_request = HttpRequest();
}
