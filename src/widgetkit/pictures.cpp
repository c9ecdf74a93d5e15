/*
 * Draws every picture the station shows with QPainter and returns them as icons and pixmaps. Each
 * picture is a Glyph, a function that paints on a square design grid of 16 units unless a size is
 * given. render makes a transparent pixmap, scales the grid to fit it, centres it and then calls
 * the glyph. The shared helpers tile, lamp, vertical and fittedText build up the glyphs.
 * treeGlyphs and iconGlyphs list them in the index order that pictures.h documents, so reordering
 * either list changes what every index means. Nothing is cached: each public call paints afresh.
 */
#include "widgetkit/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <functional>

namespace {

using Glyph = std::function<void(QPainter &)>;

// Filled transparent so anything a glyph leaves unpainted, or clears on purpose, lets the
// background beneath show through.
QPixmap blank(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Paints a glyph designed on a designSize grid into a width x height picture, scaled to fit and centred.
QPixmap render(int width, int height, const Glyph &glyph, qreal designSize = 16) {
    // Scale comes from the shorter side so the whole grid always fits. For 24 x 22 with designSize
    // 16 the scale is 22 / 16 = 1.375, so the grid covers 22 x 22 pixels.
    QPixmap pixmap = blank(width, height);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal scale = qMin(width, height) / designSize;
    // Centres the scaled grid on the longer side. In the 24 x 22 case the shift is (24 - 22) / 2 =
    // 1 pixel to the right and 0 down.
    painter.translate((width - designSize * scale) / 2, (height - designSize * scale) / 2);
    painter.scale(scale, scale);
    glyph(painter);
    return pixmap;
}

QFont latinFont(qreal pixelSize, bool bold = true, bool condensed = false) {
    QFont font(condensed ? QStringLiteral("DejaVu Sans Condensed") : QStringLiteral("DejaVu Sans"));
    // Rounded to whole pixels and kept at least 1, because QFont ignores a pixel size below 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Draws text as a filled outline scaled to fit box, so small letters keep their full height
// whatever the font's own metrics are.
void fittedText(QPainter &painter, const QRectF &box, const QString &text, const QColor &color, bool condensed = false,
                qreal outlineWidth = 0, const QColor &outline = Qt::transparent) {
    QPainterPath path;
    // The text is laid out once at a fixed 64 pixels and scaled afterwards, so that size does not
    // limit how large or small the result is.
    path.addText(0, 0, latinFont(64, true, condensed), text);
    const QRectF bounds = path.boundingRect();
    // Taking the smaller ratio keeps the aspect ratio: the text fills box in one direction and is
    // centred in the other. For example, bounds of 40 x 48 into an 8 x 8 box give min(0.2, 0.167)
    // = 0.167.
    const qreal scale = qMin(box.width() / bounds.width(), box.height() / bounds.height());
    // QTransform applies the last operation to points first. Points are moved so the bounds'
    // centre sits at the origin, then scaled, then moved to the box centre.
    QTransform transform;
    transform.translate(box.center().x(), box.center().y());
    transform.scale(scale, scale);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    const QPainterPath placed = transform.map(path);
    // Saved and restored so the caller's pen and brush survive the two draws below.
    painter.save();
    // The outline is stroked before the fill goes on top, so only the outer half of the pen shows,
    // as a halo around the letters.
    if (outlineWidth > 0) {
        painter.setPen(QPen(outline, outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(placed);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(placed);
    painter.restore();
}

QLinearGradient vertical(const QRectF &rect, const QColor &top, const QColor &bottom) {
    // The gradient is fixed in painter coordinates from the rect's top to its bottom. It matches
    // only a shape drawn over that same rect.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

// Rounded rectangle with a vertical light-to-dark gradient and a 1-unit border. The pen width is
// in design units, so it scales with the picture.
void tile(QPainter &painter, const QRectF &rect, qreal radius, const QColor &light, const QColor &dark,
          const QColor &border) {
    painter.save();
    painter.setPen(QPen(border, 1));
    painter.setBrush(vertical(rect, light, dark));
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

// A lamp: a disc with a highlight and a darker rim.
void lamp(QPainter &painter, const QPointF &center, qreal radius, const QColor &color) {
    painter.save();
    // The gradient centre is shifted up and left by 0.35 radius and spreads 1.3 radius. This puts
    // the bright spot in the upper left and leaves the darkest colour at the rim.
    QRadialGradient gradient(center - QPointF(radius * 0.35, radius * 0.35), radius * 1.3);
    gradient.setColorAt(0, color.lighter(175));
    gradient.setColorAt(0.45, color);
    gradient.setColorAt(1, color.darker(150));
    painter.setPen(QPen(color.darker(220), 0.8));
    painter.setBrush(gradient);
    painter.drawEllipse(center, radius, radius);
    painter.restore();
}

// ---- 16 x 16 glyphs ---------------------------------------------------------------------------

void letterTile(QPainter &painter, const QString &letter, const QColor &light, const QColor &dark) {
    // The half-unit offsets place 1-unit borders on pixel centres when the grid maps one unit to
    // one pixel, as in the 16 x 16 tree pictures.
    tile(painter, QRectF(1.5, 1.5, 13, 13), 3, light, dark, dark.darker(160));
    // The letter is fitted to the central 8 x 8 area, so one character keeps the same height
    // whatever its glyph metrics.
    fittedText(painter, QRectF(4, 4, 8, 8), letter, Qt::white);
}

// Grey device case with two green lamps; scaled down by the overlay pictures.
void device(QPainter &painter) {
    const QRectF body(0.5, 4.5, 15, 8);
    tile(painter, body, 1.5, QColor(0xe4, 0xe4, 0xe4), QColor(0x98, 0x98, 0x98), QColor(0x50, 0x50, 0x50));
    painter.save();
    painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 0.8));
    // Three short vertical strokes on the right half of the case, clear of the two lamps drawn on
    // the left.
    for (qreal x : {9.5, 11.5, 13.5})
        painter.drawLine(QPointF(x, 6.5), QPointF(x, 10.5));
    painter.restore();
    lamp(painter, QPointF(3.5, 8.5), 1.6, QColor(0x20, 0xd0, 0x30));
    lamp(painter, QPointF(7, 8.5), 1.6, QColor(0x20, 0xd0, 0x30));
}

void magnifier(QPainter &painter) {
    painter.save();
    // The handle is drawn first, so the glass drawn afterwards covers its inner end.
    painter.setPen(QPen(QColor(0x6a, 0x3d, 0x1a), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
    QRadialGradient glass(QPointF(5, 5), 6);
    glass.setColorAt(0, QColor(0xf0, 0xfa, 0xff));
    glass.setColorAt(1, QColor(0x8c, 0xc8, 0xf0));
    painter.setPen(QPen(QColor(0x40, 0x40, 0x48), 1.6));
    painter.setBrush(glass);
    painter.drawEllipse(QPointF(6.5, 6.5), 4.8, 4.8);
    painter.restore();
}

void outlet(QPainter &painter) {
    tile(painter, QRectF(1.5, 1.5, 13, 13), 3, QColor(0xff, 0xfd, 0xf2), QColor(0xd8, 0xd2, 0xc0),
         QColor(0x70, 0x68, 0x58));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x30, 0x30, 0x30));
    painter.drawRoundedRect(QRectF(4.5, 4, 1.8, 5.5), 0.6, 0.6);
    painter.drawRoundedRect(QRectF(9.7, 4, 1.8, 5.5), 0.6, 0.6);
    // Qt angles run counterclockwise from three o'clock in sixteenths of a degree. 0 to 180 * 16
    // is the upper half of the circle, a chord with its flat side down.
    painter.drawChord(QRectF(6.2, 10, 3.6, 3.6), 0, 180 * 16);
    painter.restore();
}

// A thermometer standing on the 16 grid, its red column half way up.
void thermometer(QPainter &painter) {
    painter.save();
    const QColor outline(0x50, 0x50, 0x58);
    QPainterPath tube;
    tube.addRoundedRect(QRectF(6, 1, 4, 10), 2, 2);
    tube.addEllipse(QPointF(8, 12), 3.2, 3.2);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::white);
    // simplified merges the tube and the bulb into one outline, so the border does not cross where
    // they overlap.
    painter.drawPath(tube.simplified());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe0, 0x20, 0x20));
    painter.drawEllipse(QPointF(8, 12), 2.2, 2.2);
    // The column runs from y 5 into the bulb at y 11, so it joins the red bulb drawn just above.
    painter.drawRect(QRectF(7.1, 5, 1.8, 6));
    painter.setPen(QPen(outline, 0.7));
    for (qreal y : {3.0, 5.0, 7.0})
        painter.drawLine(QPointF(10, y), QPointF(11.5, y));
    painter.restore();
}

void networkPlug(QPainter &painter) {
    painter.save();
    painter.setPen(QPen(QColor(0x1e, 0x4a, 0x8c), 2.2, Qt::SolidLine, Qt::RoundCap));
    // The cable is drawn before the tile, so the plug body covers its upper end.
    painter.drawLine(QPointF(8, 11), QPointF(8, 15));
    tile(painter, QRectF(3.5, 2.5, 9, 8.5), 1.5, QColor(0x9c, 0xc8, 0xf4), QColor(0x3c, 0x78, 0xc8),
         QColor(0x1e, 0x3c, 0x78));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf0, 0xc0, 0x30));
    // Four pins at x 5, 7, 9 and 11, each 1 unit wide and centred on its x.
    for (qreal x : {5.0, 7.0, 9.0, 11.0})
        painter.drawRect(QRectF(x - 0.5, 3.2, 1, 2.5));
    painter.setBrush(QColor(0x1e, 0x3c, 0x78));
    painter.drawRect(QRectF(6, 8, 4, 1.5));
    painter.restore();
}

void tools(QPainter &painter) {
    painter.save();
    // Screwdriver: steel shaft from the top left, red handle at the bottom right.
    painter.setPen(QPen(QColor(0x60, 0x60, 0x68), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2.5, 2.5), QPointF(9, 9));
    // A wide dark stroke with a narrower light stroke on the same line draws a handle with a rim.
    // The wrench below uses the same two passes.
    painter.setPen(QPen(QColor(0x90, 0x10, 0x10), 4.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9.8, 9.8), QPointF(13, 13));
    painter.setPen(QPen(QColor(0xe8, 0x30, 0x30), 2.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9.8, 9.8), QPointF(13, 13));
    // Wrench: handle from the bottom left, open jaw at the top right.
    const QColor steel(0x78, 0x80, 0x8c);
    painter.setPen(QPen(steel.darker(150), 3.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2.5, 13.5), QPointF(10, 6));
    painter.setPen(QPen(QColor(0xc8, 0xcc, 0xd4), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(2.5, 13.5), QPointF(10, 6));
    painter.setPen(QPen(steel.darker(150), 1));
    painter.setBrush(QColor(0xc8, 0xcc, 0xd4));
    painter.drawEllipse(QPointF(11.5, 4.5), 3.3, 3.3);
    painter.setPen(Qt::NoPen);
    // Clear composition sets the pixels under the rectangle to transparent. This cuts the wrench's
    // jaw opening through everything already painted there. restore at the end resets the mode.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // After the translation the cut spans x 11.8 to 14.0 and y 0 to 4.2, the top of the jaw disc.
    painter.drawRect(QRectF(11.2, 0, 2.2, 4.2).translated(0.6, 0));
    painter.restore();
}

void clockFace(QPainter &painter) {
    painter.save();
    QRadialGradient face(QPointF(6.5, 6), 9);
    face.setColorAt(0, Qt::white);
    face.setColorAt(1, QColor(0xd8, 0xe4, 0xf0));
    painter.setPen(QPen(QColor(0x28, 0x50, 0x90), 1.6));
    painter.setBrush(face);
    painter.drawEllipse(QPointF(8, 8), 6.6, 6.6);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 0.8));
    // hour takes 0, 3, 6 and 9, giving four marks at 0, 90, 180 and 270 degrees.
    for (int hour = 0; hour < 12; hour += 3) {
        painter.save();
        // The translation comes before the rotation, so each mark turns about the face centre (8,
        // 8) rather than the grid corner.
        painter.translate(8, 8);
        painter.rotate(hour * 30);
        painter.drawLine(QPointF(0, -5.6), QPointF(0, -4.4));
        painter.restore();
    }
    painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8, 8), QPointF(8, 3.8));
    painter.drawLine(QPointF(8, 8), QPointF(11, 9.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd0, 0x20, 0x20));
    painter.drawEllipse(QPointF(8, 8), 1, 1);
    painter.restore();
}

void key(QPainter &painter) {
    painter.save();
    const QColor gold(0xd8, 0xa8, 0x20);
    // Same two-pass stroke as the tools: a dark wide pass, then a light narrow pass over the same
    // three lines of shaft and bits.
    painter.setPen(QPen(gold.darker(170), 3.2, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(QPointF(7, 8), QPointF(14.5, 8));
    painter.drawLine(QPointF(12.5, 8), QPointF(12.5, 11));
    painter.drawLine(QPointF(10, 8), QPointF(10, 10.5));
    painter.setPen(QPen(gold.lighter(130), 1.4, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(QPointF(7, 8), QPointF(14.5, 8));
    painter.drawLine(QPointF(12.5, 8), QPointF(12.5, 11));
    painter.drawLine(QPointF(10, 8), QPointF(10, 10.5));
    painter.setPen(QPen(gold.darker(170), 1));
    painter.setBrush(gold);
    painter.drawEllipse(QPointF(4.5, 8), 3.6, 3.6);
    painter.setBrush(Qt::white);
    // A white disc slightly off the bow's centre, drawn last so it reads as the key's hole.
    painter.drawEllipse(QPointF(4, 8), 1.2, 1.2);
    painter.restore();
}

void notebookWithPen(QPainter &painter) {
    painter.save();
    tile(painter, QRectF(1.5, 1.5, 10, 13), 1, QColor(0x50, 0x80, 0xd8), QColor(0x20, 0x48, 0xa0),
         QColor(0x10, 0x28, 0x60));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(4, 3, 6.5, 10));
    painter.setPen(QPen(QColor(0x70, 0x90, 0xc8), 0.8));
    for (qreal y : {5.5, 7.5, 9.5, 11.5})
        painter.drawLine(QPointF(5, y), QPointF(9.5, y));
    // Pen lying across the page corner.
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 3, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(15, 3), QPointF(8.5, 11.5));
    painter.setPen(QPen(QColor(0xf0, 0xb0, 0x20), 1.8, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(15, 3), QPointF(9, 10.8));
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8.6, 11.4), QPointF(7.6, 12.8));
    painter.restore();
}

void notepad(QPainter &painter) {
    painter.save();
    tile(painter, QRectF(2.5, 2.5, 11, 12), 1, QColor(0xff, 0xf6, 0xa0), QColor(0xf0, 0xd8, 0x50),
         QColor(0x90, 0x78, 0x20));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd0, 0x38, 0x30));
    // The strip spans x 2 to 14, wider than the tile's 2.5 to 13.5, so it overhangs both sides as
    // a binding.
    painter.drawRect(QRectF(2, 1.5, 12, 3));
    painter.setPen(QPen(QColor(0x90, 0x80, 0x60), 0.8));
    for (qreal y : {7.0, 9.0, 11.0, 13.0})
        painter.drawLine(QPointF(4, y), QPointF(12, y));
    painter.restore();
}

void allWord(QPainter &painter) {
    tile(painter, QRectF(0.5, 3.5, 15, 9), 2, QColor(0x40, 0x70, 0xd0), QColor(0x18, 0x38, 0x90),
         QColor(0x10, 0x20, 0x60));
    // Condensed font so the three letters fill the wide, low box.
    fittedText(painter, QRectF(2, 5.3, 12, 5.6), QStringLiteral("ALL"), Qt::white, true);
}

void warningTriangle(QPainter &painter, const QRectF &box) {
    QPainterPath triangle;
    triangle.moveTo(box.center().x(), box.top());
    triangle.lineTo(box.right(), box.bottom());
    triangle.lineTo(box.left(), box.bottom());
    triangle.closeSubpath();
    painter.save();
    painter.setPen(QPen(QColor(0x70, 0x50, 0x00), 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(0xff, 0xd0, 0x10));
    painter.drawPath(triangle);
    painter.restore();
    // The "!" box is 24 % of the triangle's width and 55 % of its height, and starts 35 % down.
    // For the 9 x 9 mark box that is 2.16 x 4.95 at 3.15 below the top.
    fittedText(painter,
               QRectF(box.center().x() - box.width() * 0.12, box.top() + box.height() * 0.35, box.width() * 0.24,
                      box.height() * 0.55),
               QStringLiteral("!"), Qt::black);
}

void redCross(QPainter &painter, const QRectF &box) {
    painter.save();
    painter.setPen(QPen(QColor(0x70, 0x00, 0x00), 0.9));
    painter.setBrush(QColor(0xe0, 0x20, 0x20));
    painter.drawEllipse(box);
    // Inset and pen width follow the box width. For a 9-wide box: inset 2.7, pen 1.44.
    const qreal inset = box.width() * 0.3;
    painter.setPen(QPen(Qt::white, box.width() * 0.16, Qt::SolidLine, Qt::RoundCap));
    const QRectF inner = box.adjusted(inset, inset, -inset, -inset);
    painter.drawLine(inner.topLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomLeft());
    painter.restore();
}

void smallClock(QPainter &painter, const QRectF &box) {
    painter.save();
    painter.translate(box.topLeft());
    // Maps the 16 grid of clockFace into box. A 9 x 9 box gives a scale of 0.5625.
    painter.scale(box.width() / 16, box.height() / 16);
    clockFace(painter);
    painter.restore();
}

void questionDisc(QPainter &painter, const QRectF &box) {
    // The disc is drawn inside save/restore, and fittedText keeps its own state, so the painter's
    // state is unchanged after the call.
    painter.save();
    painter.setPen(QPen(QColor(0x10, 0x28, 0x70), 0.9));
    painter.setBrush(vertical(box, QColor(0x60, 0x90, 0xf0), QColor(0x20, 0x48, 0xc0)));
    painter.drawEllipse(box);
    painter.restore();
    const qreal inset = box.width() * 0.24;
    fittedText(painter, box.adjusted(inset, inset, -inset, -inset), QStringLiteral("?"), Qt::white);
}

// The device drawn smaller in the upper left with a state mark in the lower right.
void deviceWith(QPainter &painter, const std::function<void(QPainter &, const QRectF &)> &mark) {
    painter.save();
    // The translation is set before the scale, so the scaled device moves up 2.5. Its body, y 4.5
    // to 12.5 and x 0.5 to 15.5, lands at y 1.1 to 7.5 and x 0.4 to 12.4.
    painter.translate(0, -2.5);
    painter.scale(0.8, 0.8);
    device(painter);
    painter.restore();
    // The mark box, 6.5 to 15.5 on both axes, is drawn after the device and overlaps its lower
    // right.
    mark(painter, QRectF(6.5, 6.5, 9, 9));
}

QList<Glyph> treeGlyphs() {
    // The order is the index order of the tree image list in pictures.h, 0 to 21. Its length must
    // stay equal to TreeImageCount.
    return {
        [](QPainter &p) { letterTile(p, QStringLiteral("G"), QColor(0xf4, 0xa8, 0x30), QColor(0xc0, 0x68, 0x00)); },
        [](QPainter &p) { letterTile(p, QStringLiteral("N"), QColor(0x40, 0xc0, 0xb0), QColor(0x00, 0x80, 0x78)); },
        [](QPainter &p) { letterTile(p, QStringLiteral("?"), QColor(0x60, 0x90, 0xf0), QColor(0x20, 0x48, 0xc0)); },
        device,
        magnifier,
        outlet,
        thermometer,
        networkPlug,
        tools,
        clockFace,
        key,
        notebookWithPen,
        notepad,
        allWord,
        [](QPainter &p) { lamp(p, QPointF(8, 8), 5.5, QColor(0x20, 0xc0, 0x30)); },
        [](QPainter &p) { lamp(p, QPointF(8, 8), 5.5, QColor(0xf0, 0xd0, 0x00)); },
        [](QPainter &p) { lamp(p, QPointF(8, 8), 5.5, QColor(0xe0, 0x20, 0x20)); },
        [](QPainter &p) { lamp(p, QPointF(8, 8), 5.5, QColor(0x20, 0x60, 0xe0)); },
        [](QPainter &p) { deviceWith(p, warningTriangle); },
        [](QPainter &p) { deviceWith(p, redCross); },
        [](QPainter &p) { deviceWith(p, smallClock); },
        [](QPainter &p) { deviceWith(p, questionDisc); },
    };
}

// ---- 32 x 32 icon pictures --------------------------------------------------------------------

struct TileColors {
    // Top colour of the tile gradient.
    QColor light;
    // Bottom colour of the tile gradient, and the base its border is darkened from.
    QColor dark;
    // Colour of the tile's lettering and of the mark drawn under it.
    QColor text;
};

// These tile colour sets also feed iconStateColor, so a change here changes the state colours
// other drawings take from it.
const TileColors okColors{QColor(0x70, 0xe0, 0x88), QColor(0x18, 0x98, 0x3c), Qt::white};
const TileColors cautionColors{QColor(0xff, 0xf0, 0x70), QColor(0xe8, 0xb8, 0x00), QColor(0x50, 0x38, 0x00)};
const TileColors alarmColors{QColor(0xff, 0x78, 0x70), QColor(0xc8, 0x18, 0x18), Qt::white};
const TileColors timeoutColors{QColor(0xc8, 0xec, 0xff), QColor(0x68, 0xb8, 0xe8), QColor(0x08, 0x28, 0x68)};
const QColor PowerOffColor(0x80, 0x80, 0x80);
const QColor PowerOnColor(0x10, 0x98, 0x30);

void stateTile(QPainter &painter, const TileColors &colors) {
    // The tile covers 1.5 to 30.5 of the 32 grid with corner radius 5.
    tile(painter, QRectF(1.5, 1.5, 29, 29), 5, colors.light, colors.dark, colors.dark.darker(170));
    // A soft gloss on the upper half keeps the flat colour from looking dull.
    painter.save();
    painter.setPen(Qt::NoPen);
    // The gloss fades from white at alpha 90 to fully transparent over the upper band.
    painter.setBrush(vertical(QRectF(3, 3, 26, 12), QColor(255, 255, 255, 90), QColor(255, 255, 255, 0)));
    painter.drawRoundedRect(QRectF(3, 2.5, 26, 12), 4, 4);
    painter.restore();
}

// Three nodes on a line: the mark of a PING-watched outlet, in the lower band of a tile.
void networkMark(QPainter &painter, const QColor &color) {
    painter.save();
    painter.setPen(QPen(color, 1.4));
    // A base line from x 7 to 25, a short stem up to a box at the top, and three nodes at both
    // ends and the middle.
    painter.drawLine(QPointF(7, 25), QPointF(25, 25));
    painter.drawLine(QPointF(16, 21.5), QPointF(16, 25));
    painter.setPen(QPen(color.darker(130), 0.8));
    painter.setBrush(color);
    painter.drawRect(QRectF(13.5, 18.5, 5, 3.5));
    for (qreal x : {7.0, 16.0, 25.0})
        painter.drawEllipse(QPointF(x, 25.5), 2.1, 2.1);
    painter.restore();
}

// A lying thermometer across the lower band of a tile.
void thermometerMark(QPainter &painter, const QColor &color) {
    painter.save();
    QPainterPath body;
    body.addRoundedRect(QRectF(9, 21.5, 17, 5), 2.5, 2.5);
    body.addEllipse(QPointF(8.5, 24), 3.6, 3.6);
    painter.setPen(QPen(color, 1.1));
    painter.setBrush(Qt::white);
    // simplified merges the body and the bulb into one outline, as in the standing thermometer.
    painter.drawPath(body.simplified());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe0, 0x10, 0x10));
    painter.drawEllipse(QPointF(8.5, 24), 2.5, 2.5);
    painter.drawRect(QRectF(9, 23, 10, 2));
    painter.restore();
}

void stateIcon(QPainter &painter, const TileColors &colors, const QString &text, bool temperature) {
    stateTile(painter, colors);
    // A single character gets a narrow, tall box of 8 x 13, so "!" stands upright. Longer text
    // such as "OK" gets 22 x 12.
    const QRectF textBox = text.size() == 1 ? QRectF(12, 4, 8, 13) : QRectF(5, 4.5, 22, 12);
    fittedText(painter, textBox, text, colors.text);
    // The mark is drawn in the tile's text colour.
    const QColor markColor = colors.text == Qt::white ? QColor(Qt::white) : colors.text;
    if (temperature)
        thermometerMark(painter, markColor);
    else
        networkMark(painter, markColor);
}

void powerDisc(QPainter &painter, const QColor &light, const QColor &dark, const QString &text) {
    painter.save();
    painter.setPen(QPen(dark.darker(160), 1.2));
    QRadialGradient gradient(QPointF(12, 10), 20);
    gradient.setColorAt(0, light);
    gradient.setColorAt(1, dark);
    painter.setBrush(gradient);
    painter.drawEllipse(QPointF(16, 16), 14, 14);
    painter.restore();
    // Text longer than two characters ("OFF") gets a wider, lower box of 20 x 10. "ON" gets 16 x
    // 12.
    const QRectF box = text.size() > 2 ? QRectF(6, 11, 20, 10) : QRectF(8, 10, 16, 12);
    // White letters with a dark halo, using the outline pass of fittedText.
    fittedText(painter, box, text, Qt::white, false, 1.6, dark.darker(150));
}

QList<Glyph> iconGlyphs() {
    // The order is the icon image number from pictures.h, 0 to 9. iconStateColor switches on the
    // same numbers.
    return {
        [](QPainter &p) { stateIcon(p, okColors, QStringLiteral("OK"), false); },
        [](QPainter &p) { stateIcon(p, cautionColors, QStringLiteral("!"), false); },
        [](QPainter &p) { stateIcon(p, alarmColors, QStringLiteral("NG"), false); },
        [](QPainter &p) { stateIcon(p, okColors, QStringLiteral("OK"), true); },
        [](QPainter &p) { stateIcon(p, cautionColors, QStringLiteral("!"), true); },
        [](QPainter &p) { stateIcon(p, alarmColors, QStringLiteral("NG"), true); },
        [](QPainter &p) { powerDisc(p, QColor(0xd8, 0xd8, 0xd8), PowerOffColor, QStringLiteral("OFF")); },
        [](QPainter &p) { powerDisc(p, QColor(0x80, 0xf0, 0x90), PowerOnColor, QStringLiteral("ON")); },
        [](QPainter &p) {
            // Time-out: two words on two lines, each fitted to its own box.
            stateTile(p, timeoutColors);
            fittedText(p, QRectF(5, 5, 22, 9), QStringLiteral("Time"), timeoutColors.text);
            fittedText(p, QRectF(7, 18, 18, 9), QStringLiteral("Out"), timeoutColors.text);
        },
        [](QPainter &p) {
            stateTile(p, timeoutColors);
            // Undetermined: a tall "?" in the time-out colours.
            fittedText(p, QRectF(10, 5, 12, 22), QStringLiteral("?"), timeoutColors.text);
        },
    };
}

// ---- Tool bar and panel pictures --------------------------------------------------------------

void startTriangle(QPainter &painter) {
    // No save/restore here, nor in stopBars: the painter's pen and brush stay changed. That
    // matters only when another drawing follows on the same painter, which render does not do.
    QPainterPath triangle;
    triangle.moveTo(4, 2);
    triangle.lineTo(13.5, 8);
    triangle.lineTo(4, 14);
    triangle.closeSubpath();
    painter.setPen(QPen(QColor(0x0c, 0x60, 0x18), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(vertical(QRectF(4, 2, 10, 12), QColor(0x80, 0xf0, 0x80), QColor(0x18, 0xa8, 0x30)));
    painter.drawPath(triangle);
}

void stopBars(QPainter &painter) {
    painter.setPen(QPen(QColor(0x10, 0x28, 0x78), 1));
    painter.setBrush(vertical(QRectF(3, 2, 10, 12), QColor(0x80, 0xb0, 0xff), QColor(0x20, 0x50, 0xd0)));
    painter.drawRoundedRect(QRectF(3.5, 2.5, 3.5, 11), 1, 1);
    painter.drawRoundedRect(QRectF(9, 2.5, 3.5, 11), 1, 1);
}

void circlingArrows(QPainter &painter) {
    painter.save();
    const QColor upper(0x18, 0x98, 0x30);
    const QColor lower(0x20, 0x58, 0xc8);
    const QRectF ring(3, 3, 10, 10);
    // Draws a 140-degree arc of ring from startAngle, with a triangular head at tip. A direction
    // of 1 points the head down, -1 points it up.
    auto arrow = [&](int startAngle, const QColor &color, const QPointF &tip, qreal direction) {
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::FlatCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(ring, startAngle * 16, 140 * 16);
        QPainterPath head;
        head.moveTo(tip + QPointF(0, 3.2 * direction));
        head.lineTo(tip + QPointF(-3.2, -0.6 * direction));
        head.lineTo(tip + QPointF(3.2, -0.6 * direction));
        head.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(head);
    };
    // The two arcs start 180 degrees apart, so the arrows chase each other round the ring.
    arrow(20, upper, QPointF(3.6, 8.2), 1);
    arrow(200, lower, QPointF(12.4, 7.8), -1);
    painter.restore();
}

void chartGlyph(QPainter &painter) {
    painter.save();
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(1.5, 1.5, 13, 13));
    painter.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 0.6));
    for (qreal y : {5.0, 8.5, 12.0})
        painter.drawLine(QPointF(2, y), QPointF(14, y));
    painter.setPen(QPen(QColor(0xe0, 0x20, 0x20), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Five points drawn as one polyline. Round joins keep the corners smooth at this small size.
    const QPointF points[] = {{2.5, 11}, {5, 8}, {7.5, 9.5}, {10, 4.5}, {13.5, 6.5}};
    painter.drawPolyline(points, 5);
    painter.restore();
}

// The chart glyph crossed out in red: clearing the chart.
void clearChartGlyph(QPainter &painter) {
    // Draws the full chart glyph first, then the red cross over it.
    chartGlyph(painter);
    painter.save();
    painter.setPen(QPen(QColor(0xd0, 0x10, 0x10), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    painter.restore();
}

void onOffButton(QPainter &painter, const QRectF &rect, bool on) {
    const QColor light = on ? QColor(0x80, 0xf0, 0x90) : QColor(0xe0, 0xe0, 0xe0);
    const QColor dark = on ? QColor(0x10, 0x98, 0x30) : QColor(0x88, 0x88, 0x88);
    // The tile sits 1.5 inside rect on every side.
    tile(painter, rect.adjusted(1.5, 1.5, -1.5, -1.5), 5, light, dark, dark.darker(170));
    const QRectF body = rect.adjusted(1.5, 1.5, -1.5, -1.5);
    lamp(painter, QPointF(body.left() + 9, body.center().y()), 4,
         on ? QColor(0x50, 0xff, 0x50) : QColor(0x60, 0x60, 0x60));
    // For the 80 x 25 rect the body is 77 x 22 from (1.5, 1.5). The text box then starts at x
    // 23.5, y 6.5 and is 45 x 12, to the right of the lamp at x 10.5.
    const QRectF textBox(body.left() + 22, body.top() + 5, body.width() - 32, body.height() - 10);
    // ON is narrowed by 15 % of the width on each side, so its box is 31.5 wide instead of 45.
    const QRectF fitted = on ? textBox.adjusted(textBox.width() * 0.15, 0, -textBox.width() * 0.15, 0) : textBox;
    // The label comes from onOffText, so the painted word and the text given to accessibility are
    // the same.
    fittedText(painter, fitted, Pictures::onOffText(on), Qt::white, false, 1.6, dark.darker(150));
}

// Power symbol in a dark tile: the station's emblem, shared by the application icon and the splash.
void emblem(QPainter &painter, const QRectF &box) {
    painter.save();
    // unit is one sixteenth of the box width, so the emblem can be drawn at any box size. The
    // 44-wide box on the splash gives 2.75 per unit.
    const qreal unit = box.width() / 16;
    tile(painter, box.adjusted(unit * 0.5, unit * 0.5, -unit * 0.5, -unit * 0.5), unit * 3, QColor(0x30, 0x58, 0xa8),
         QColor(0x10, 0x24, 0x58), QColor(0x08, 0x10, 0x30));
    const QPointF center = box.center() + QPointF(0, unit * 0.6);
    const qreal radius = unit * 4.4;
    painter.setPen(QPen(Qt::white, unit * 1.7, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // The arc starts at 120 degrees and sweeps 300, leaving a 60-degree gap at the top, centred on
    // 90 degrees.
    painter.drawArc(QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius), 120 * 16, 300 * 16);
    // The stroke goes up from the centre by 1.25 radius, through the gap in the arc.
    painter.drawLine(center, center - QPointF(0, radius * 1.25));
    painter.restore();
    lamp(painter, box.topLeft() + QPointF(unit * 12.3, unit * 3.7), unit * 1.3, QColor(0x30, 0xe0, 0x40));
}

} // namespace

namespace Pictures {

QList<QIcon> treeImages() {
    QList<QIcon> images;
    for (const Glyph &glyph : treeGlyphs())
        images.append(QIcon(render(TreeImageSize, TreeImageSize, glyph)));
    return images;
}

QList<QIcon> iconPictures() {
    QList<QIcon> pictures;
    for (const Glyph &glyph : iconGlyphs())
        pictures.append(QIcon(render(IconPictureSize, IconPictureSize, glyph, IconPictureSize)));
    return pictures;
}

QColor iconStateColor(int image) {
    // Each network icon and its thermometer twin share a colour. Every number not listed,
    // including 9 and any out-of-range value, falls to the time-out light colour.
    switch (image) {
    case 0:
    case 3:
        return okColors.dark;
    case 1:
    case 4:
        return cautionColors.dark;
    case 2:
    case 5:
        return alarmColors.dark;
    case 6:
        return PowerOffColor;
    case 7:
        return PowerOnColor;
    case 8:
        return timeoutColors.dark;
    default:
        return timeoutColors.light;
    }
}

QList<QIcon> toolBarPictures() {
    const int w = ToolBarPictureSize.width();
    const int h = ToolBarPictureSize.height();
    // The order is start, stop, settings. Each 16 grid glyph is drawn at scale 22 / 16, one pixel
    // in from each side.
    return {QIcon(render(w, h, startTriangle)), QIcon(render(w, h, stopBars)), QIcon(render(w, h, tools))};
}

QPixmap clockPicture() {
    return render(16, 16, clockFace);
}

QPixmap circlingArrowsPicture() {
    return render(16, 16, circlingArrows);
}

QIcon chartButtonPicture() {
    return QIcon(render(18, 18, chartGlyph));
}

QIcon clearChartPicture() {
    return QIcon(render(24, 24, clearChartGlyph));
}

QPixmap onOffStrip() {
    QPixmap strip = blank(80, 50);
    // Both halves are painted on one painter: ON in the upper 25 rows, OFF in the lower.
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    onOffButton(painter, QRectF(0, 0, 80, 25), true);
    onOffButton(painter, QRectF(0, 25, 80, 25), false);
    return strip;
}

QPixmap onOffPicture(bool on) {
    // The whole strip is painted again on each call, and only the wanted half is copied out.
    return onOffStrip().copy(0, on ? 0 : 25, 80, 25);
}

QString onOffText(bool on) {
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}

QPixmap productPicture() {
    QPixmap picture = blank(320, 80);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Thin light rules above and below the caption band.
    QLinearGradient rule(0, 0, 320, 0);
    rule.setColorAt(0, QColor(255, 255, 255, 0));
    rule.setColorAt(0.5, QColor(255, 255, 255, 200));
    rule.setColorAt(1, QColor(255, 255, 255, 0));
    painter.setPen(QPen(QBrush(rule), 1));
    // Two rules at y 14.5 and 61.5, from the emblem's right to near the right edge. The band
    // between them is left transparent.
    painter.drawLine(QPointF(56, 14.5), QPointF(312, 14.5));
    painter.drawLine(QPointF(56, 61.5), QPointF(312, 61.5));
    emblem(painter, QRectF(6, 18, 44, 44));
    painter.setFont(latinFont(10, false));
    painter.setPen(QColor(0xf0, 0xf0, 0xf0));
    // The caption sits right-aligned in the strip below the lower rule.
    painter.drawText(QRectF(60, 64, 252, 14), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Remote Power Monitoring Station"));
    return picture;
}

QIcon applicationIcon() {
    QIcon icon;
    // Pixmaps at three sizes, from which QIcon picks the closest one for each use.
    for (int size : {16, 32, 48})
        icon.addPixmap(applicationPicture(size));
    return icon;
}

QPixmap applicationPicture(int size) {
    // The emblem fills the whole 16 grid, so unit is 1 and render scales it to size.
    return render(size, size, [](QPainter &p) { emblem(p, QRectF(0, 0, 16, 16)); });
}

} // namespace Pictures
