/*
 * Tests DeviceInfo's outlet lookup by 1-based number, its group code and ID text, its validity
 * check and its field-by-field equality.
 */
#include "domain/deviceinfo.h"

#include <gtest/gtest.h>

TEST(DeviceInfoTest, FindsOutletsByNumberAndNamesItsGroupAndId) {
    DeviceInfo device;
    device.id = 12;
    device.group = QStringLiteral("G003 サーバー室");
    for (int n = 1; n <= 4; ++n)
        device.outlets.append({{12, n}, QStringLiteral("Outlet%1").arg(n)});
    const struct {
        int number;
        const char *name;
    } cases[] = {{1, "Outlet1"}, {4, "Outlet4"}, {0, nullptr}, {5, nullptr}, {-1, nullptr}};
    for (const auto &c : cases) {
        const OutletInfo *outlet = device.outlet(c.number);
        if (!c.name) {
            EXPECT_EQ(outlet, nullptr) << c.number;
            continue;
        }
        ASSERT_NE(outlet, nullptr) << c.number;
        EXPECT_EQ(outlet->name, QString::fromLatin1(c.name));
        EXPECT_EQ(outlet->id, (OutletId{12, c.number}));
    }
    // The group code is the part of the group text before the space.
    EXPECT_EQ(device.groupCode(), QStringLiteral("G003"));
    // The id is zero-padded to three digits.
    EXPECT_EQ(device.idText(), QStringLiteral("ID012"));
    EXPECT_TRUE(device.isValid());
    EXPECT_FALSE(DeviceInfo().isValid());
}

TEST(DeviceInfoTest, EqualOnlyWhenEveryFieldIsEqual) {
    DeviceInfo a;
    a.id = 3;
    a.outlets.append({{3, 1}, QStringLiteral("A"), OutletKind::Ping, true, false, OutletState::PingNormal});
    DeviceInfo b = a;
    EXPECT_EQ(a, b);
    // Changing one field inside a nested outlet must be enough to break equality.
    b.outlets[0].state = OutletState::PingAbnormal;
    EXPECT_NE(a, b);
    b = a;
    b.telnetPassword = QStringLiteral("x");
    EXPECT_NE(a, b);
    b = a;
    b.outlets[0].monitored = false;
    EXPECT_NE(a, b);
}
