#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>

// Every picture the station shows, drawn in code so no image file has to travel with it.
// The lists are indexed exactly as the windows and models refer to them.
namespace Pictures {

// Tree image list, 22 pictures of 16 x 16: 0 "G", 1 "N", 2 "?" on blue, 3 device, 4 magnifier,
// 5 power outlet, 6 thermometer, 7 network plug, 8 tools, 9 clock, 10 key, 11 notebook with pen,
// 12 notepad, 13 "ALL", 14..17 green/yellow/red/blue lamp, 18..21 device with warning, red cross,
// clock, question mark.
inline constexpr int TreeImageCount = 22;
inline constexpr int TreeImageSize = 16;
QList<QIcon> treeImages();

// Icon list pictures, 10 of 32 x 32, indexed by icon image number: 0..2 OK/!/NG with a network
// mark, 3..5 the same with a thermometer, 6 OFF, 7 ON, 8 time-out, 9 undetermined.
inline constexpr int IconPictureCount = 10;
inline constexpr int IconPictureSize = 32;
QList<QIcon> iconPictures();
// The main colour of icon picture `image` (0..9), for drawings that show the same states.
QColor iconStateColor(int image);

// Main tool bar pictures of 24 x 22: 0 start (green triangle), 1 stop (blue double bar), 2 settings (tools).
inline constexpr QSize ToolBarPictureSize{24, 22};
QList<QIcon> toolBarPictures();

// 16 x 16 pictures beside the two clock panels: current time and time of the last reception.
QPixmap clockPicture();
QPixmap circlingArrowsPicture();

// Picture of the button that opens the temperature chart, 18 x 18.
QIcon chartButtonPicture();
// Picture of the temperature chart's clear button, 24 x 24: the chart picture crossed out.
QIcon clearChartPicture();

// 80 x 50 strip: upper half a green button labelled ON, lower half a grey button labelled OFF.
QPixmap onOffStrip();
// One 80 x 25 half of the strip.
QPixmap onOffPicture(bool on);
// The word a half of the strip shows: "ON" or "OFF" (its text on the accessibility bus).
QString onOffText(bool on);

// Product picture of the splash, 320 x 80; its middle is transparent so the caption of the
// panel beneath shows through.
QPixmap productPicture();

// Window and tray icon, in 16, 32 and 48 pixels.
QIcon applicationIcon();
// The picture of the application icon at any square size (also the desktop menu's icons).
QPixmap applicationPicture(int size);

} // namespace Pictures
