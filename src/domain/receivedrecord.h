#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One decoded receive record, handed along the reception road as a value: its fields in the
// order of the receive table's columns, and the MAC of the datagram's last identity block.
struct ReceivedRecord {
    // Field k (a RecordField, counted from 1) at index k - 1: the date, time, sender address and
    // port, then one line per decoded value.
    QStringList fields;
    // Absent when the datagram had no identity block.
    std::optional<QString> identityMac;

    // Field k, or empty text past the record's end.
    QString field(int k) const { return fields.value(k - 1); }

    bool operator==(const ReceivedRecord &) const = default;
};
