#pragma once

#include "models/iconlistmodel.h"

#include <QList>
#include <QString>

class Station;

// What the acknowledgement dialog hands back.
struct AcknowledgementRequest {
    QString comment;
    int expiryHours = 0; // 0: no expiry
    bool keep = false;   // kept through changes between abnormal states
};

// The acknowledgement actions the icon menu, the outlet window and the tree share: which outlets
// may be acknowledged or withdrawn, and carrying a dialog's request out for the user running the
// station.
namespace acknowledging {

// The expiries the dialog offers, in hours (0: none).
inline constexpr int ExpiryChoices[] = {0, 1, 8, 24};

// The outlet's icon is listed with a caution, alarm or time-out picture.
bool isAbnormal(Station &station, int row, int outlet);
// "確認..." is offered: the outlet is abnormal.
bool canAcknowledge(Station &station, int row, int outlet);
// "確認取消" is offered: the outlet is acknowledged.
bool canWithdraw(Station &station, int row, int outlet);
// Acknowledges every outlet with the request, for the login user; the reason when the request is
// refused (nothing is acknowledged then), else empty.
QString acknowledge(Station &station, const QList<IconKey> &outlets, const AcknowledgementRequest &request);
void withdraw(Station &station, const QList<IconKey> &outlets);
// "ID001 Outlet2": what the dialog says it acknowledges.
QString outletText(int row, int outlet);
// "taro 2024/01/01 12:00:00 (期限 …) コメント" of the outlet's acknowledgement, empty when none.
QString describe(Station &station, int row, int outlet);
// What the detail views add to an outlet: "確認 " and its description, "メンテナンス中", both
// joined by " / ", or empty.
QString outletNote(Station &station, int row, int outlet);

} // namespace acknowledging
