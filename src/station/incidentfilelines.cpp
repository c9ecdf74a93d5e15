/*
 * Sorts the acknowledgement file's lines by their first comma field into one list per owner, each
 * kept in file order. A line with no comma is its own tag, and it lands in unknown unless it
 * matches one.
 */
#include "station/incidentfilelines.h"

#include "station/acknowledgements.h"
#include "station/maintenanceschedule.h"
#include "station/powerschedule.h"

IncidentFileLines IncidentFileLines::split(const QStringList &lines) {
    IncidentFileLines sorted;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QString tag = line.section(QLatin1Char(','), 0, 0);
        if (tag == Acknowledgements::LineTag)
            sorted.acknowledgements << line;
        else if (tag == MaintenanceSchedule::LineTag)
            sorted.maintenance << line;
        else if (tag == PowerSchedule::LineTag)
            sorted.powerSchedules << line;
        else
            sorted.unknown << line;
    }
    return sorted;
}
