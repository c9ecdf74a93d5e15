#pragma once

#include <QStringList>

// The acknowledgement file holds lines of several kinds, told apart by their first field. The
// station hands each kind to its owner and keeps the lines of kinds it does not know (written by
// a newer version) to write them back unchanged.
struct IncidentFileLines {
    QStringList acknowledgements; // ACK
    QStringList maintenance;      // MNT
    QStringList powerSchedules;   // PWS
    QStringList unknown;          // any other kind, in file order

    // Empty lines are dropped.
    static IncidentFileLines split(const QStringList &lines);
    // The acknowledgement lines, the maintenance lines, the power schedules, then the unknown ones.
    QStringList joined() const { return acknowledgements + maintenance + powerSchedules + unknown; }
};
