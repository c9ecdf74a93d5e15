#pragma once

class QPoint;
class QRect;
class QScreen;
class QSize;
class QWidget;

// Puts a window's current size in the middle of the screen's available area; without a screen
// (no display yet) the window stays where it is.
void centreOnScreen(QWidget &window, const QScreen *screen);

// Where the station's windows open, so that none hides what the operator watches.
namespace windowplacement {

// The area a window opened through placeBeside keeps clear of when it has no place of its own yet
// (the main window's icon list); its window is also the anchor of windows without a parent.
void keepClear(QWidget *area);

// Where a window whose frame has `size` opens beside `anchor` within `available`: to the right of
// it, else to the left, below, above (aligned with the anchor's top or left edge, kept on the
// screen), the first that fits without covering `keepClear`; without such a place, the one of those
// and the screen's corners that covers least of `keepClear`, then of the anchor.
QPoint besidePosition(const QSize &size, const QRect &anchor, const QRect &available, const QRect &keepClear);

// Places a window about to be shown: where the user left a window of its kind (its object name)
// last during this run, else beside `anchor` (when null: its parent's window, or the main window)
// as besidePosition says. A window already shown stays where it is.
void placeBeside(QWidget &window, const QWidget *anchor = nullptr);

// Forgets every remembered place (tests start afresh).
void forgetPlaces();

} // namespace windowplacement
