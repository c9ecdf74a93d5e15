/*
 * Formats outlet ids as the logs and windows name them.
 */
#include "domain/outletid.h"

QString OutletId::deviceText(int device) {
    // Zero-padded to three digits: 7 becomes "ID007".
    return QStringLiteral("ID") + QString::number(device).rightJustified(3, QLatin1Char('0'));
}

QString OutletId::text() const {
    return deviceText(device) + QStringLiteral(" Outlet") + QString::number(outlet);
}
