/*
 * Tests the value types that identify and classify outlets. OutletId is checked for its log text,
 * validity, hashing and ordering, and OutletScope for its coverage and texts. The picture table,
 * which ties each picture number to a state, kind, counter and word, is walked both ways for
 * pictures 0 to 9. IconCounts is checked for its sums per counter.
 */
#include "domain/iconcounts.h"
#include "domain/outletid.h"
#include "domain/outletscope.h"
#include "domain/outletstate.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

TEST(OutletIdTest, NamesTheOutletAsTheLogsDo) {
    const struct {
        OutletId id;
        const char *text;
        bool valid;
    } cases[] = {
        {{7, 3}, "ID007 Outlet3", true},  {{1, 1}, "ID001 Outlet1", true},      {{999, 8}, "ID999 Outlet8", true},
        {{0, 1}, "ID000 Outlet1", false}, {{1000, 1}, "ID1000 Outlet1", false}, {{5, 0}, "ID005 Outlet0", false},
        {{5, 9}, "ID005 Outlet9", false},
    };
    // The text is produced even for invalid ids; the device is padded to three digits but a longer
    // number is written in full.
    for (const auto &c : cases) {
        EXPECT_EQ(c.id.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(c.id.isValid(), c.valid) << c.text;
    }
}

TEST(OutletIdTest, EveryOutletOfAFullSiteIsItsOwnKey) {
    // Device and outlet must both take part in the key: (1, 9) is not (2, 1), (9, 1) is not (1, 9).
    QHash<OutletId, int> seen;
    // Outlets run to MaxOutlet + 1, so out-of-range outlet numbers are keyed too. The size check
    // then proves that no two pairs share a key.
    for (int device = 1; device <= OutletId::MaxDevice; ++device)
        for (int outlet = 1; outlet <= OutletId::MaxOutlet + 1; ++outlet)
            seen.insert({device, outlet}, device * 100 + outlet);
    EXPECT_EQ(seen.size(), OutletId::MaxDevice * (OutletId::MaxOutlet + 1));
    EXPECT_EQ(seen.value({12, 3}), 1203);
    EXPECT_EQ(seen.value({3, 9}), 309);
    EXPECT_FALSE(seen.contains({0, 1}));
    // Swapped numbers must not share a hash, or outlets of different devices would crowd one bucket.
    EXPECT_NE(qHash(OutletId{1, 2}), qHash(OutletId{2, 1}));
    // Ordering compares the device first and the outlet second.
    EXPECT_LT((OutletId{1, 8}), (OutletId{2, 1}));
    EXPECT_LT((OutletId{2, 1}), (OutletId{2, 2}));
}

TEST(OutletScopeTest, CoversExactlyItsOutlets) {
    const OutletId outlet{7, 3};
    const QString group = QStringLiteral("G002 倉庫");
    // A device scope matches on the number itself, so 70 does not cover device 7 as a text prefix
    // would. A group scope matches against the code at the start of the group text, and an empty
    // group scope covers nothing.
    const struct {
        OutletScope scope;
        bool covered;
    } cases[] = {
        {OutletScope::ofOutlet({7, 3}), true},
        {OutletScope::ofOutlet({7, 4}), false},
        {OutletScope::ofOutlet({8, 3}), false},
        {OutletScope::ofDevice(7), true},
        {OutletScope::ofDevice(70), false},
        {OutletScope::ofGroup(QStringLiteral("G002")), true},
        {OutletScope::ofGroup(QStringLiteral("G001")), false},
        {OutletScope::ofGroup(QString()), false},
        {OutletScope::everything(), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.scope.covers(outlet, group), c.covered) << c.scope.text().toStdString();
    // The group argument may already be a bare code.
    EXPECT_TRUE(OutletScope::ofGroup(QStringLiteral("G002")).covers(outlet, QStringLiteral("G002")));
    EXPECT_FALSE(OutletScope::ofGroup(QStringLiteral("G002")).covers(outlet, QString()));
}

TEST(OutletScopeTest, TextsAndEquality) {
    EXPECT_EQ(OutletScope::ofOutlet({7, 3}).text(), QStringLiteral("ID007 Outlet3"));
    EXPECT_EQ(OutletScope::ofDevice(42).text(), QStringLiteral("ID042"));
    EXPECT_EQ(OutletScope::ofGroup(QStringLiteral("G010")).text(), QStringLiteral("グループ G010"));
    EXPECT_EQ(OutletScope::everything().text(), QStringLiteral("全機器"));
    EXPECT_EQ(OutletScope::ofDevice(4), OutletScope::ofDevice(4));
    EXPECT_NE(OutletScope::ofDevice(4), OutletScope::ofOutlet({4, 1}));
    EXPECT_NE(OutletScope::ofGroup(QStringLiteral("G001")), OutletScope::ofGroup(QStringLiteral("G002")));
}

TEST(OutletStateTest, OneTableOfPicturesKindsCountersAndWords) {
    // Pictures 8 and 9 have no kind and both count as unknown. Temperature picture 5 reads 警報
    // where PING picture 2 reads 異常.
    const struct {
        int picture;
        std::optional<OutletKind> kind;
        CounterKind counter;
        const char16_t *text;
    } cases[] = {
        {0, OutletKind::Ping, CounterKind::Ok, u"PING 正常"},
        {1, OutletKind::Ping, CounterKind::Caution, u"PING 注意"},
        {2, OutletKind::Ping, CounterKind::Ng, u"PING 異常"},
        {3, OutletKind::Temperature, CounterKind::Ok, u"温度 正常"},
        {4, OutletKind::Temperature, CounterKind::Caution, u"温度 注意"},
        {5, OutletKind::Temperature, CounterKind::Ng, u"温度 警報"},
        {6, OutletKind::Power, CounterKind::Off, u"電源 OFF"},
        {7, OutletKind::Power, CounterKind::On, u"電源 ON"},
        {8, std::nullopt, CounterKind::Unknown, u"TimeOut"},
        {9, std::nullopt, CounterKind::Unknown, u"不明"},
    };
    for (const auto &c : cases) {
        const std::optional<OutletState> state = outletstate::fromPicture(c.picture);
        ASSERT_TRUE(state.has_value()) << c.picture;
        EXPECT_EQ(outletstate::picture(*state), c.picture);
        EXPECT_EQ(outletstate::kindOf(*state), c.kind) << c.picture;
        EXPECT_EQ(outletstate::counterOf(*state), c.counter) << c.picture;
        EXPECT_EQ(outletstate::text(*state), QString::fromUtf16(c.text)) << c.picture;
    }
    // Any picture number outside 0 to 9 gives no state.
    EXPECT_FALSE(outletstate::fromPicture(-1).has_value());
    EXPECT_FALSE(outletstate::fromPicture(10).has_value());
    EXPECT_FALSE(outletstate::fromPicture(99).has_value());
}

TEST(IconCountsTest, CountsIconsPerPictureIntoTheSixCounters) {
    // Picture n shown by n + 1 icons, so every picture's share is visible in the sums.
    std::array<int, outletstate::Count> perPicture{};
    // Picture p gets p + 1 icons, so the counters read ok = 1 + 4, caution = 2 + 5, ng = 3 + 6,
    // off = 7, on = 8 and unknown = 9 + 10, which totals 55.
    for (int picture = 0; picture < outletstate::Count; ++picture)
        perPicture[size_t(picture)] = picture + 1;
    const IconCounts counts = IconCounts::ofPictures(perPicture);
    EXPECT_EQ(counts.ok, 1 + 4);
    EXPECT_EQ(counts.caution, 2 + 5);
    EXPECT_EQ(counts.ng, 3 + 6);
    EXPECT_EQ(counts.off, 7);
    EXPECT_EQ(counts.on, 8);
    EXPECT_EQ(counts.unknown, 9 + 10);
    EXPECT_EQ(counts.total(), 55);
    // All-zero picture counts equal a default-constructed IconCounts.
    EXPECT_EQ(IconCounts::ofPictures({}), IconCounts());

    IconCounts added;
    added.add(OutletState::PowerOn, 3);
    // Without an amount, add counts one.
    added.add(OutletState::TimeOut);
    // A negative amount subtracts, so on ends at 3 - 1 = 2.
    added.add(OutletState::PowerOn, -1);
    EXPECT_EQ(added.on, 2);
    EXPECT_EQ(added.unknown, 1);
    EXPECT_EQ(added.total(), 3);
}
