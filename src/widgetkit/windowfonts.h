#pragma once

#include <QFont>

// The two fonts of the main window: the 12-pixel proportional Japanese font used throughout
// and the fixed-pitch one of the clock panels, the temperature and the lists.
namespace WindowFonts {

QFont proportional(int pixelSize = 12);
QFont fixedPitch(int pixelSize = 12);

} // namespace WindowFonts
