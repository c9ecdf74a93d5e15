/*
 * Helpers that look outlets up in the Station's icon list, carry acknowledgement requests into its
 * Acknowledgements store with one call per outlet, and build the text the detail views show.
 */
#include "presenters/acknowledgementrequest.h"

#include "station/acknowledgements.h"
#include "station/maintenanceschedule.h"
#include "station/station.h"

namespace acknowledging {

bool isAbnormal(Station &station, int row, int outlet) {
    const IconListModel &icons = station.icons();
    // An outlet without a listed icon yields index -1 and counts as not abnormal.
    const int index = icons.indexOfKey(IconListModel::keyOf(row, outlet));
    return index >= 0 && Acknowledgements::isAbnormal(icons.at(index).image);
}

bool canAcknowledge(Station &station, int row, int outlet) { return isAbnormal(station, row, outlet); }

bool canWithdraw(Station &station, int row, int outlet) {
    return station.acknowledgements().isAcknowledged(row, outlet);
}

QString acknowledge(Station &station, const QList<IconKey> &outlets, const AcknowledgementRequest &request) {
    // The comment is checked before the outlet list, so a refused comment is reported even when no
    // outlets are given.
    const QString problem = Acknowledgements::commentProblem(request.comment);
    if (!problem.isEmpty())
        return problem;
    if (outlets.isEmpty())
        return QStringLiteral("確認できる異常状態の出力がありません。");
    // Fetched once, so every outlet in the call is recorded under the same user.
    const QString user = Acknowledgements::loginName();
    for (const IconKey &outlet : outlets)
        station.acknowledgements().acknowledge(outlet.row, outlet.outlet, user, request.comment, request.expiryHours,
                                               request.keep);
    return {};
}

void withdraw(Station &station, const QList<IconKey> &outlets) {
    const QString user = Acknowledgements::loginName();
    for (const IconKey &outlet : outlets)
        station.acknowledgements().withdraw(outlet.row, outlet.outlet, user);
}

QString outletText(int row, int outlet) { return Acknowledgements::outletText(row, outlet); }

QString outletNote(Station &station, int row, int outlet) {
    QStringList parts;
    const QString acknowledgement = describe(station, row, outlet);
    if (!acknowledgement.isEmpty())
        parts << QStringLiteral("確認 ") + acknowledgement;
    // Example: an outlet that is both acknowledged and under maintenance gets its description and
    // the maintenance note, joined by a slash.
    if (station.maintenance().isInMaintenance(row, outlet))
        parts << QStringLiteral("メンテナンス中");
    return parts.join(QStringLiteral(" / "));
}

QString describe(Station &station, int row, int outlet) {
    const std::optional<Acknowledgement> held = station.acknowledgements().find(row, outlet);
    if (!held)
        return {};
    const QString format = QStringLiteral("yyyy/MM/dd hh:mm:ss");
    QString text = held->user + QLatin1Char(' ') + held->when.toString(format);
    if (held->expires.isValid())
        text += QStringLiteral(" (期限 ") + held->expires.toString(format) + QLatin1Char(')');
    if (held->keep)
        text += QStringLiteral(" 回復まで保持");
    // The comment is appended last after a space, even when it is empty.
    return text + QLatin1Char(' ') + held->comment;
}

} // namespace acknowledging
