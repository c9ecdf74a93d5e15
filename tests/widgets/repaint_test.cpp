// Coalesced painting of the main window: repaints gathered per interval and none while minimised,
// the reception list's view following a copy caught up just before each paint, and icon cells drawn once per look but
// never shown stale.

#include "mainwindow/delayedlistmirror.h"
#include "mainwindow/iconitemdelegate.h"
#include "mainwindow/listlinedelegate.h"
#include "mainwindow/repaintthrottle.h"
#include "models/iconlistmodel.h"
#include "widgetkit/windowfonts.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace {

class PaintCounter final : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// Calls back on every paint of the watched widget, before it paints.
class PaintWatcher final : public QObject {
public:
    PaintWatcher(QObject *parent, std::function<void()> onPaint) : QObject(parent), m_onPaint(std::move(onPaint)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            m_onPaint();
        return false;
    }

private:
    std::function<void()> m_onPaint;
};

struct ThrottledWindow {
    explicit ThrottledWindow(int intervalMs) {
        auto *layout = new QVBoxLayout(&window);
        counter = new PaintCounter(&window);
        counter->setMinimumSize(40, 40);
        layout->addWidget(counter);
        throttle = new RepaintThrottle(&window, intervalMs);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(counter->paints > 0);
        QApplication::processEvents();
    }

    // Changes as datagrams make them: an update, then a turn of the event loop.
    void burst(int updates) {
        for (int i = 0; i < updates; ++i) {
            counter->update();
            QApplication::processEvents();
        }
    }

    QWidget window;
    PaintCounter *counter = nullptr;
    RepaintThrottle *throttle = nullptr;
};

TEST(RepaintThrottle, ABurstOfChangesIsPaintedOncePerInterval) {
    ThrottledWindow w(60 * 1000);
    QTest::qWait(5);
    const int before = w.counter->paints;
    w.burst(50);
    EXPECT_LE(w.counter->paints - before, 1) << "fifty changes inside one interval";
}

TEST(RepaintThrottle, TheLastChangeOfABurstIsPaintedAfterTheInterval) {
    ThrottledWindow w(30);
    w.burst(20);
    const int afterBurst = w.counter->paints;
    w.counter->update();
    QTRY_VERIFY(w.counter->paints > afterBurst);
    EXPECT_LT(w.counter->paints, 20);
}

TEST(RepaintThrottle, AMinimisedWindowPaintsNothingUntilItComesBack) {
    ThrottledWindow w(1);
    w.window.showMinimized();
    QApplication::processEvents();
    const int minimised = w.counter->paints;
    w.burst(20);
    QTest::qWait(20);
    EXPECT_EQ(w.counter->paints, minimised);
    w.window.showNormal();
    QTRY_VERIFY(w.counter->paints > minimised);
}

TEST(DelayedListMirror, CopiesTheSourceOnlyWhenCaughtUp) {
    QStringListModel source;
    DelayedListMirror mirror(source);
    QSignalSpy resets(&mirror, &QAbstractItemModel::modelReset);
    QSignalSpy stale(&mirror, &DelayedListMirror::stale);
    EXPECT_FALSE(mirror.catchUp()) << "nothing changed yet";
    for (int i = 0; i < 30; ++i) {
        source.insertRows(0, 1);
        source.setData(source.index(0), QStringLiteral("line %1").arg(i));
        if (source.rowCount() > 20)
            source.removeRows(20, source.rowCount() - 20);
    }
    EXPECT_EQ(mirror.rowCount(), 0) << "nothing copied during the burst";
    EXPECT_EQ(stale.count(), 1) << "one paint asked for the whole burst";

    EXPECT_TRUE(mirror.catchUp());
    EXPECT_EQ(mirror.stringList(), source.stringList());
    EXPECT_EQ(mirror.stringList().first(), QStringLiteral("line 29"));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_FALSE(mirror.catchUp()) << "already up to date";

    source.setData(source.index(3), QStringLiteral("changed"));
    EXPECT_EQ(stale.count(), 2);
    EXPECT_TRUE(mirror.catchUp());
    EXPECT_EQ(mirror.stringList(), source.stringList());
}

// A copy caught up on aboutToPaint is what the window paints: before the interval's paint, and
// again when the window comes back after being hidden while the source changed.
TEST(RepaintThrottle, CopiesAreCaughtUpBeforeEveryPaint) {
    ThrottledWindow w(30);
    QStringListModel source;
    DelayedListMirror mirror(source);
    int catchUps = 0;
    const int passesBefore = w.throttle->passedRequests();
    QStringList copyAtPaint;
    QObject::connect(w.throttle, &RepaintThrottle::aboutToPaint, &mirror, [&] {
        ++catchUps;
        mirror.catchUp();
    });
    QObject::connect(&mirror, &DelayedListMirror::stale, w.counter, qOverload<>(&QWidget::update));
    w.counter->installEventFilter(new PaintWatcher(w.counter, [&] { copyAtPaint = mirror.stringList(); }));

    source.setStringList({QStringLiteral("first")});
    QTRY_COMPARE(copyAtPaint, QStringList{QStringLiteral("first")});
    EXPECT_EQ(catchUps, w.throttle->passedRequests() - passesBefore) << "one catch-up per paint let through";

    w.window.hide();
    source.setStringList({QStringLiteral("while hidden")});
    QApplication::processEvents();
    EXPECT_EQ(mirror.stringList(), QStringList{QStringLiteral("first")}) << "nothing is painted while hidden";
    w.window.show();
    QTRY_COMPARE(copyAtPaint, QStringList{QStringLiteral("while hidden")});
}

QImage render(const QStyledItemDelegate &delegate, const QListView &view, const QModelIndex &index) {
    QImage image(IconItemDelegate::CellSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.rect = QRect(QPoint(0, 0), IconItemDelegate::CellSize);
    // As the icon list's icon mode lays a cell out: the picture centred above the caption.
    option.decorationPosition = QStyleOptionViewItem::Top;
    option.decorationAlignment = Qt::AlignCenter;
    option.displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    option.decorationSize = QSize(32, 32);
    option.features |= QStyleOptionViewItem::WrapText;
    delegate.paint(&painter, option, index);
    return image;
}

// One icon with a red picture in a list view, and the two delegates that draw it.
struct OneIconList {
    explicit OneIconList(const QString &caption) {
        picture.fill(Qt::red);
        item = new QStandardItem(QIcon(picture), caption);
        model.appendRow(item);
        view.setModel(&model);
    }

    QStandardItemModel model;
    QPixmap picture{32, 32};
    QStandardItem *item = nullptr;
    QListView view;
    IconItemDelegate cached;
    QStyledItemDelegate plain;
};

TEST(IconItemDelegate, DrawsWhatTheStyleDrawsAndNeverAStaleCaption) {
    OneIconList icons(QStringLiteral("ID001 Outlet1"));
    auto &[model, picture, item, view, cached, plain] = icons;
    const QModelIndex index = model.index(0, 0);

    const QImage first = render(cached, view, index);
    EXPECT_EQ(first, render(plain, view, index));
    EXPECT_EQ(render(cached, view, index), first) << "drawn again from the kept picture";

    item->setText(QStringLiteral("ID001 Outlet1 25.0℃"));
    const QImage changedCaption = render(cached, view, index);
    EXPECT_NE(changedCaption, first);
    EXPECT_EQ(changedCaption, render(plain, view, index));

    picture.fill(Qt::blue);
    item->setIcon(QIcon(picture));
    const QImage changedPicture = render(cached, view, index);
    EXPECT_NE(changedPicture, changedCaption);
    EXPECT_EQ(changedPicture, render(plain, view, index));
}

TEST(IconItemDelegate, AMarkedIconCarriesItsBadgeAndLosesItAgain) {
    // Each badge sits in a top corner, where the plain cell is background.
    const int width = IconItemDelegate::CellSize.width();
    const struct {
        const char *label;
        int role;
        QRect corner;
        QRgb colour;
    } marks[] = {
        {"acknowledged: green tick, top right", IconListModel::AcknowledgedRole, QRect(width - 17, 2, 15, 15), qRgb(0, 128, 0)},
        {"in maintenance: orange stripes, top left", IconListModel::InMaintenanceRole, QRect(2, 2, 15, 15),
         IconItemDelegate::MaintenanceMarkRgb},
    };
    // Near the colour: the badge's ground may come out a shade off once blended into the cell.
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 24 && std::abs(qGreen(a) - qGreen(b)) <= 24 &&
               std::abs(qBlue(a) - qBlue(b)) <= 24;
    };
    const auto holds = [&near](const QImage &image, const QRect &area, QRgb colour) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (near(image.pixel(x, y), colour))
                    return true;
            }
        }
        return false;
    };
    for (const auto &mark : marks) {
        OneIconList icons(QStringLiteral("ID001 Outlet2"));
        auto &[model, picture, item, view, cached, plain] = icons;
        const QModelIndex index = model.index(0, 0);
        const QImage unmarked = render(plain, view, index);
        ASSERT_EQ(render(cached, view, index), unmarked) << mark.label;
        EXPECT_EQ(unmarked.pixel(mark.corner.center()), qRgb(255, 255, 255)) << mark.label;

        item->setData(true, mark.role);
        const QImage marked = render(cached, view, index);
        EXPECT_TRUE(holds(marked, mark.corner, mark.colour)) << mark.label;
        for (const auto &other : marks) {
            if (other.role != mark.role) {
                EXPECT_FALSE(holds(marked, other.corner, other.colour)) << mark.label << " shows " << other.label;
            }
        }

        item->setData(false, mark.role);
        EXPECT_EQ(render(cached, view, index), unmarked) << mark.label << ": the kept marked picture is not reused";
    }
}

QImage renderLine(const QStyledItemDelegate &delegate, const QListView &view, const QModelIndex &index,
                  QStyle::State state, int width) {
    const QSize size(width, view.fontMetrics().height());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.rect = QRect(QPoint(0, 0), size);
    option.state = state | QStyle::State_Enabled | QStyle::State_Active;
    option.textElideMode = view.textElideMode();
    option.font = view.font();
    delegate.paint(&painter, option, index);
    return image;
}

// The list lines look as the style draws them, plain or selected, in both lists' fonts, and
// have its size; lines that share pieces (date, time, message) are drawn from the kept pieces
// and still exactly; a line wider than the list is cut at the cell's edge. A line with a control
// character is left to the style whole.
TEST(ListLineDelegate, DrawsLinesAsTheStyleDoes) {
    QFont fixed = WindowFonts::fixedPitch();
    fixed.setPixelSize(12); // the same size on the screen and on the picture drawn into
    const QFont proportional = WindowFonts::proportional();
    const struct {
        QFont font;
        QString line;
        bool cutAtEdge = true;
    } cases[] = {
        {fixed, QStringLiteral("2026/12/12 09:48:05 DATAを受信しました。[127.0.0.1]   ID001")},
        {fixed, QStringLiteral("2026/12/12 09:48:05 DATAを受信しました。[127.0.0.1]   ID002")},
        {fixed, QStringLiteral("2026/12/12 09:48:06 DATAを受信しました。[192.168.10.21]   ID001")},
        {proportional, QStringLiteral("(0200) 2026/12/12 09:48:05 ID999 Outlet7 電源 ON")},
        {proportional, QStringLiteral("(0200) 2026/12/12 09:48:06 ID001 Outlet1 PING 注意")},
        {proportional, QStringLiteral("  blanks  before, \"between\"   and after  ")},
        {fixed, QStringLiteral("tab\there, then text"), false},
        {fixed, QStringLiteral("2026/12/12 09:48:05 DATAを受信しました。[127.0.0.1]   ID001")},
    };
    ListLineDelegate lines; // one for all, so later lines are drawn from pieces kept before
    QStyledItemDelegate plain;
    for (const auto &c : cases) {
        QStandardItemModel model;
        model.appendRow(new QStandardItem(c.line));
        QListView view;
        view.setModel(&model);
        view.setFont(c.font);
        const QModelIndex index = model.index(0, 0);
        const int fits = view.fontMetrics().horizontalAdvance(c.line) + 20;

        for (const QStyle::State state : {QStyle::State(QStyle::State_None), QStyle::State(QStyle::State_Selected)}) {
            const QImage drawn = renderLine(lines, view, index, state, fits);
            EXPECT_EQ(drawn, renderLine(plain, view, index, state, fits)) << c.line.toStdString() << " " << int(state);
            QImage blank(drawn.size(), drawn.format());
            blank.fill(Qt::white);
            EXPECT_NE(drawn, blank) << "the text is drawn";
        }
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.widget = &view;
        option.textElideMode = view.textElideMode();
        option.font = view.font();
        EXPECT_EQ(lines.sizeHint(option, index), plain.sizeHint(option, index)) << c.line.toStdString();
        if (!c.cutAtEdge)
            continue;

        // Cut, not shortened with an ellipsis: the visible start is the same as the whole line's.
        const int narrow = fits / 2;
        const QImage cut = renderLine(lines, view, index, QStyle::State_None, narrow);
        const QImage whole = renderLine(lines, view, index, QStyle::State_None, fits);
        const int shown = narrow - 8; // left of the right-hand text margin
        EXPECT_EQ(cut.copy(0, 0, shown, cut.height()), whole.copy(0, 0, shown, whole.height())) << c.line.toStdString();
    }
}

// Lines keep coming for days: the kept pieces grow, turn over and are dropped, and every line
// is still drawn exactly, its new pieces beside kept ones.
TEST(ListLineDelegate, ManyLinesLaterStillDrawExactly) {
    QListView view;
    QFont fixed = WindowFonts::fixedPitch();
    fixed.setPixelSize(12);
    view.setFont(fixed);
    ListLineDelegate lines;
    QStyledItemDelegate plain;
    const int count = ListLineDelegate::KeptPieces * 3 / 2;
    for (int i = 0; i < count; ++i) {
        QStandardItemModel model;
        // Two new pieces and two that come back on every line.
        model.appendRow(new QStandardItem(
            QStringLiteral("2026/12/12 %1 DATAを受信しました。 ID%2").arg(i, 6, 10, QLatin1Char('0')).arg(i % 999)));
        view.setModel(&model);
        const QModelIndex index = model.index(0, 0);
        if (i % 500 != 0 && i != count - 1) {
            renderLine(lines, view, index, QStyle::State_None, 400);
            continue;
        }
        EXPECT_EQ(renderLine(lines, view, index, QStyle::State_None, 400),
                  renderLine(plain, view, index, QStyle::State_None, 400))
            << i;
    }
}

} // namespace
