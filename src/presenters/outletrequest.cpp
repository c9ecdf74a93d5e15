/*
 * Splits an icon key into row and outlet through IconKey::parse and keeps the picture index as
 * given.
 */
#include "presenters/outletrequest.h"

#include "models/iconlistmodel.h"

OutletRequest OutletRequest::ofIcon(const QString &iconKey, int image) {
    const IconKey key = IconKey::parse(iconKey);
    return {key.row, key.outlet, image};
}
