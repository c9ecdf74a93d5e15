// Where windows open: beside the window they belong to where the screen has room, never over the
// main window's icon list on their first opening, and again where the user left them.

#include "dialogs/maintenanceeditdialog.h"
#include "dialogs/maintenancewindow.h"
#include "dialogs/outlethistorywindow.h"
#include "mainwindowfixture.h"
#include "widgetkit/windowplacement.h"

#include <QListView>
#include <QPushButton>
#include <QScreen>

namespace {

TEST(WindowPlacement, BesideTheAnchorWhereTheScreenHasRoomElseCoveringLeastOfTheIconList) {
    const QRect screen(0, 0, 1600, 1000);
    const struct {
        const char *label;
        QSize size;
        QRect anchor;
        QRect keepClear;
        QPoint expected;
    } cases[] = {
        {"right of it", {400, 300}, {0, 0, 640, 640}, {200, 40, 440, 500}, {648, 0}},
        {"left of it, no room right", {400, 300}, {1000, 100, 600, 640}, {1200, 140, 400, 500}, {592, 100}},
        {"below it, as wide as the screen", {400, 300}, {0, 0, 1600, 500}, {200, 40, 1400, 400}, {0, 508}},
        {"above it", {400, 300}, {0, 500, 1600, 500}, {200, 540, 1400, 400}, {0, 192}},
        {"kept on the screen along the side", {400, 300}, {0, 800, 640, 200}, {200, 840, 440, 150}, {648, 700}},
        // An editor beside its list, whose right side would cover the icon list.
        {"not over the icon list", {300, 300}, {0, 0, 400, 400}, {600, 0, 1000, 600}, {0, 408}},
        // A maximised main window: the corner that leaves the icon list alone.
        {"no room beside", {400, 300}, {0, 0, 1600, 1000}, {800, 0, 800, 1000}, {0, 0}},
        {"no room beside, the icon list left", {400, 300}, {0, 0, 1600, 1000}, {0, 0, 1000, 1000}, {1200, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(windowplacement::besidePosition(c.size, c.anchor, screen, c.keepClear), c.expected) << c.label;
}

// The main window small in the top left corner of the offscreen screen, so there is room beside it.
class PlacedWindows : public Form2Fixture {
protected:
    void SetUp() override {
        windowplacement::forgetPlaces();
        boot({{1, device(1)}, {2, device(2)}});
        form->resize(form->minimumSizeHint().expandedTo(QSize(200, 200)));
        form->move(0, 0);
        form->show();
    }
    void TearDown() override { windowplacement::forgetPlaces(); }

    QRect iconList() const {
        QListView *view = form->iconListPanel()->iconView();
        return QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
    }

    QRect screen() const { return form->screen()->availableGeometry(); }
};

TEST_F(PlacedWindows, TheMaintenanceWindowAndItsEditorOpenBesideTheirParents) {
    MaintenanceListWindow *list = form->showMaintenanceWindow();
    ASSERT_TRUE(list->isVisible());
    const QRect listFrame = list->frameGeometry();
    EXPECT_TRUE(screen().contains(listFrame)) << listFrame.x() << "," << listFrame.y();
    EXPECT_FALSE(listFrame.intersects(form->frameGeometry()))
        << "main " << form->frameGeometry().width() << "x" << form->frameGeometry().height() << ", list at "
        << listFrame.x() << "," << listFrame.y() << " " << listFrame.width() << "x" << listFrame.height();

    list->addWindow();
    auto *editor = list->findChild<MaintenanceEditDialog *>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    const QRect editorFrame = editor->frameGeometry();
    EXPECT_FALSE(editorFrame.intersects(iconList()));
    EXPECT_FALSE(editorFrame.intersects(listFrame) && screen().width() >= listFrame.width() + editorFrame.width())
        << "editor at " << editorFrame.x() << "," << editorFrame.y();
    editor->reject();
}

TEST_F(PlacedWindows, AWindowComesBackWhereTheUserLeftIt) {
    MaintenanceListWindow *list = form->showMaintenanceWindow();
    const QPoint first = list->pos();
    const QPoint moved = first + QPoint(10, -30);
    list->move(moved);
    list->close();
    form->showMaintenanceWindow();
    EXPECT_EQ(list->pos(), moved);

    // The history window is made anew in every test, and still comes back where the last one was left.
    OutletHistoryWindow history(station().settings());
    history.resize(500, 400);
    history.showOutlet(1, 1);
    history.move(QPoint(20, 40));
    history.close();
    history.presenter().cancel();
    OutletHistoryWindow another(station().settings());
    another.resize(500, 400);
    another.showOutlet(2, 1);
    EXPECT_EQ(another.pos(), QPoint(20, 40));
    another.presenter().cancel();
    another.close();
}

} // namespace
