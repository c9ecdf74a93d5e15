/*
 * Decides whether an outlet falls in a scope, and names the scope for display.
 */
#include "domain/outletscope.h"

namespace {

constexpr qsizetype GroupCodeLength = 4;

} // namespace

bool OutletScope::covers(OutletId id, const QString &deviceGroup) const {
    switch (kind) {
    case Kind::Outlet:
        return id.device == device && id.outlet == outlet;
    case Kind::Device:
        return id.device == device;
    case Kind::Group:
        // A group scope with an empty code covers nothing; otherwise only the first four
        // characters of the device's group text are compared, so "G001 name" matches "G001".
        return !group.isEmpty() && deviceGroup.left(GroupCodeLength) == group;
    case Kind::All:
        return true;
    }
    // Reached only for a value outside the four kinds.
    return false;
}

QString OutletScope::text() const {
    switch (kind) {
    case Kind::Outlet:
        return OutletId{device, outlet}.text();
    case Kind::Device:
        return OutletId::deviceText(device);
    case Kind::Group:
        return QStringLiteral("グループ ") + group;
    case Kind::All:
        return QStringLiteral("全機器");
    }
    return {};
}
