/*
 * Tests IconListModel, a flat list of IconItem keyed by keyOf(row, outlet), which is two
 * four-digit numbers joined by a space. The tests check the roles an item exposes, how IconKey
 * reads a key back, and that the key lookup and the per-image counts stay right after every
 * insert, remove, image change, clear and replaceAll. A parameterised table checks that replaceAll
 * reaches the target list through row insertions, removals and data changes only, with contiguous
 * runs grouped, and never through a model reset.
 */
#include "models/iconlistmodel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Defaults to image 9 and the caption "Outlet<n>" when none is given.
IconItem icon(int row, int outlet, int image = 9, const QString &caption = QString()) {
    return IconItem::fromKey(IconListModel::keyOf(row, outlet),
                             caption.isEmpty() ? QStringLiteral("Outlet%1").arg(outlet) : caption, image);
}

// All icons made this way carry image 9 and the default caption, so equality between two such
// lists depends only on their keys and order.
QList<IconItem> icons(std::initializer_list<std::pair<int, int>> keys) {
    QList<IconItem> list;
    for (const auto &[row, outlet] : keys)
        list.append(icon(row, outlet));
    return list;
}

TEST(IconListModel, KeysAndRolesOfAnIcon) {
    // keyOf pads both numbers to four digits.
    EXPECT_EQ(IconListModel::keyOf(3, 2), "0003 0002");
    IconListModel model;
    model.append(icon(12, 7, 5, "温度"));
    const QModelIndex index = model.index(0);
    EXPECT_EQ(model.data(index, Qt::DisplayRole).toString(), "温度");
    EXPECT_EQ(model.data(index, IconListModel::KeyRole).toString(), "0012 0007");
    EXPECT_EQ(model.data(index, IconListModel::ImageRole).toInt(), 5);
    EXPECT_EQ(model.data(index, IconListModel::RowRole).toInt(), 12);
    EXPECT_EQ(model.data(index, IconListModel::OutletRole).toInt(), 7);
    // There is no decoration until pictures are set. Ten copies cover image 5.
    EXPECT_FALSE(model.data(index, Qt::DecorationRole).isValid());
    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::red);
    model.setPictures(QList<QIcon>(10, QIcon(pixmap)));
    EXPECT_TRUE(model.data(index, Qt::DecorationRole).isValid());
}

TEST(IconKey, ReadsRowAndOutletOfAKeyAndZeroForWhatIsNoNumber) {
    const struct {
        const char *key;
        IconKey expected;
    } cases[] = {
        {"0003 0002", {3, 2}},
        {"0120 0016", {120, 16}},
        {"0001 0001 07", {1, 1}}, // the outlet window's key with the picture after it
        {"0012", {12, 0}},
        {"0012 7", {12, 7}},
        {"", {0, 0}},
        {"ab12 00x1", {0, 0}},
        {"0005 zz", {5, 0}},
        {"ID01 0004", {0, 4}},
    };
    for (const auto &c : cases) {
        const IconKey parsed = IconKey::parse(QString::fromLatin1(c.key));
        EXPECT_EQ(parsed.row, c.expected.row) << c.key;
        EXPECT_EQ(parsed.outlet, c.expected.outlet) << c.key;
    }
    EXPECT_EQ(IconKey::parse(IconListModel::keyOf(87, 9)), (IconKey{87, 9}));
}

// With a duplicate key the lookup gives the first match. After remove(0), the duplicate now at
// index 1 is found. After the insert, the shifted index is found.
TEST(IconListModel, LookupFindsTheFirstIconOfAKeyAfterEveryChange) {
    IconListModel model;
    model.append(icon(1, 1));
    model.append(icon(1, 2));
    model.append(icon(1, 1, 7)); // a second icon with the same key
    EXPECT_EQ(model.indexOfKey("0001 0001"), 0);
    model.remove(0);
    EXPECT_EQ(model.indexOfKey("0001 0001"), 1);
    EXPECT_EQ(model.indexOfKey("0001 0002"), 0);
    model.insert(0, icon(2, 1));
    EXPECT_EQ(model.indexOfKey("0001 0002"), 1);
    EXPECT_EQ(model.indexOfKey("0009 0009"), -1);
    model.clear();
    EXPECT_EQ(model.indexOfKey("0001 0002"), -1);
}

// Setting image 8 on one of the two image-0 icons moves one from count 0 to count 8. replaceAll
// rebuilds the counts, so 8 and 99 drop to zero.
TEST(IconListModel, ImageCountsFollowEveryChange) {
    IconListModel model;
    model.append(icon(1, 1, 0));
    model.append(icon(1, 2, 0));
    model.append(icon(1, 3, 99));
    EXPECT_EQ(model.imageCount(0), 2);
    model.setImage(1, 8);
    EXPECT_EQ(model.imageCount(0), 1);
    EXPECT_EQ(model.imageCount(8), 1);
    model.remove(0);
    EXPECT_EQ(model.imageCount(0), 0);
    model.replaceAll({icon(5, 1, 6), icon(5, 2, 6)});
    EXPECT_EQ(model.imageCount(6), 2);
    EXPECT_EQ(model.imageCount(8), 0);
    EXPECT_EQ(model.imageCount(99), 0);
}

// Expected numbers of rowsInserted, rowsRemoved and dataChanged emissions for one replaceAll.
struct ReplaceCase {
    const char *name;
    QList<IconItem> before;
    QList<IconItem> after;
    int inserts;
    int removes;
    int changes;
};

class ReplaceAll : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAll, EndsEqualWithMinimalSignals) {
    const ReplaceCase &c = GetParam();
    IconListModel model;
    // Filled before the spies are attached, so only replaceAll's signals are counted.
    for (const IconItem &item : c.before)
        model.append(item);
    QSignalSpy inserted(&model, &IconListModel::rowsInserted);
    QSignalSpy removed(&model, &IconListModel::rowsRemoved);
    QSignalSpy changed(&model, &IconListModel::dataChanged);
    QSignalSpy reset(&model, &IconListModel::modelReset);
    model.replaceAll(c.after);
    EXPECT_EQ(model.items(), c.after);
    EXPECT_EQ(inserted.count(), c.inserts);
    EXPECT_EQ(removed.count(), c.removes);
    EXPECT_EQ(changed.count(), c.changes);
    EXPECT_EQ(reset.count(), 0);
    // Each key's lookup gives its own position, which also means no key is left twice.
    for (int i = 0; i < model.count(); ++i)
        EXPECT_EQ(model.indexOfKey(model.at(i).key), i);
}

// The list is taken by value, so the caller's list is not changed.
QList<IconItem> withImage(QList<IconItem> list, int index, int image) {
    list[index].image = image;
    return list;
}

// A contiguous run of rows costs one signal: two middle rows removed give one rowsRemoved. A
// change of order is expected as one insertion plus one removal, not as a move.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAll,
    ::testing::Values(
        ReplaceCase{"Unchanged", icons({{1, 1}, {1, 2}, {2, 1}}), icons({{1, 1}, {1, 2}, {2, 1}}), 0, 0, 0},
        ReplaceCase{"OnePictureChanged", icons({{1, 1}, {1, 2}, {2, 1}}),
                    withImage(icons({{1, 1}, {1, 2}, {2, 1}}), 1, 0), 0, 0, 1},
        ReplaceCase{"RunRemovedInTheMiddle", icons({{1, 1}, {1, 2}, {1, 3}, {2, 1}}), icons({{1, 1}, {2, 1}}), 0, 1, 0},
        ReplaceCase{"RunInsertedInTheMiddle", icons({{1, 1}, {2, 1}}), icons({{1, 1}, {1, 2}, {1, 3}, {2, 1}}), 1, 0, 0},
        ReplaceCase{"FromEmpty", {}, icons({{1, 1}, {1, 2}}), 1, 0, 0},
        ReplaceCase{"ToEmpty", icons({{1, 1}, {1, 2}}), {}, 0, 1, 0},
        ReplaceCase{"DuplicateDropped", icons({{1, 1}, {1, 1}, {1, 2}}), icons({{1, 1}, {1, 2}}), 0, 1, 0},
        ReplaceCase{"OrderChanged", icons({{2, 1}, {1, 1}}), icons({{1, 1}, {2, 1}}), 1, 1, 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
