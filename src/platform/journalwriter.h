#pragma once

#include <QByteArray>
#include <QList>

// Sends entries to the system journal, each a list of "NAME=value" fields, when the station's
// output is connected to it (JOURNAL_STREAM set by the service manager); otherwise nothing.
class JournalWriter final {
public:
    // Reads JOURNAL_STREAM.
    JournalWriter();

    bool isActive() const { return m_active; }
    // False when the journal did not take the entry (or the writer is not active).
    bool send(const QList<QByteArray> &fields) const;

private:
    bool m_active = false;
};
