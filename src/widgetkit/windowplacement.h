#pragma once

class QScreen;
class QWidget;

// Puts a window's current size in the middle of the screen's available area; without a screen
// (no display yet) the window stays where it is.
void centreOnScreen(QWidget &window, const QScreen *screen);
