#include "platform/journalwriter.h"

// The caller's file and line would always name this writer: left out.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>

#include <sys/uio.h>

#include <vector>

JournalWriter::JournalWriter() : m_active(!qEnvironmentVariableIsEmpty("JOURNAL_STREAM")) {}

bool JournalWriter::send(const QList<QByteArray> &fields) const {
    if (!m_active || fields.isEmpty())
        return false;
    std::vector<iovec> parts;
    parts.reserve(std::size_t(fields.size()));
    for (const QByteArray &field : fields)
        parts.push_back(iovec{const_cast<char *>(field.constData()), std::size_t(field.size())});
    return sd_journal_sendv(parts.data(), int(parts.size())) == 0;
}
