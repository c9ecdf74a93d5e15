/*
 * Checks the Pictures factories by rendering each icon to an ARGB32 image and measuring its
 * pixels. The checks cover how many pictures each set returns and at what size, that none is
 * nearly empty or flat, that no two in a set are identical, and that state tiles and the on/off
 * strip carry the expected hue. Most tests are driven by the pictureSets table through imagesOf,
 * so a new set needs one row with its factory, expected count and size. The pixel helpers count a
 * pixel only when it is at least half opaque, or at alpha 200 for colour means. A contact sheet
 * gathers every picture for a person to inspect and can be saved to a file named by an environment
 * variable.
 */
#include "widgetkit/pictures.h"

#include <QImage>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Converting to ARGB32 makes qAlpha and pixel() read the same pixel layout whatever format the
// pixmap was produced in.
QImage imageOf(const QIcon &icon, QSize size) {
    return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Share of pixels that are at least half opaque.
double coverage(const QImage &image) {
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) >= 128;
    // An empty image divides zero by zero and gives NaN, and every EXPECT_GT on NaN fails.
    return double(opaque) / (image.width() * image.height());
}

// Alpha is forced to full before insertion, so one colour seen at several alphas of 128 or more
// counts once. A picture in a single colour on a transparent ground scores 1.
int distinctColours(const QImage &image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) >= 128)
                colours.insert(image.pixel(x, y) | 0xff000000u);
    return int(colours.size());
}

// Channel averages on the 0–255 scale, all left at zero when no pixel qualified.
struct Mean {
    double r = 0, g = 0, b = 0;
};

// Only pixels with alpha of at least 200 are averaged, so antialiased edges don't pull the mean.
// The loops include bottom() and right(), so QRect(3, 6, 2, 20) covers x 3–4 and y 6–25. With no
// qualifying pixel the result stays 0,0,0, which makes every "greater by 40" check fail.
Mean meanColour(const QImage &image, const QRect &area) {
    Mean mean;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) < 200)
                continue;
            mean.r += qRed(pixel);
            mean.g += qGreen(pixel);
            mean.b += qBlue(pixel);
            ++count;
        }
    if (count > 0) {
        mean.r /= count;
        mean.g /= count;
        mean.b /= count;
    }
    return mean;
}

// One row of the set table: the factory that builds the icons, how many it must return and the
// single size each icon must offer. The name labels failures through SCOPED_TRACE.
struct PictureSet {
    const char *name;
    QList<QIcon> (*make)();
    int count;
    QSize size;
};

const PictureSet pictureSets[] = {
    {"tree", Pictures::treeImages, 22, {16, 16}},
    {"icons", Pictures::iconPictures, 10, {32, 32}},
    {"toolbar", Pictures::toolBarPictures, 3, {24, 22}},
};

// Calls the factory anew on each use, so each test renders fresh icons at the set's own size.
QList<QImage> imagesOf(const PictureSet &set) {
    QList<QImage> images;
    for (const QIcon &icon : set.make())
        images.append(imageOf(icon, set.size));
    return images;
}

// All sets side by side, each picture also enlarged four times, for a person to look at.
QImage contactSheet() {
    constexpr int scale = 4;
    // Room for a picture up to 32 px shown four times larger (128 px), plus 44 px for its 1× copy
    // and margins: 172 px per cell.
    constexpr int cell = 32 * scale + 44;
    QList<QList<QImage>> rows;
    for (const PictureSet &set : pictureSets)
        rows.append(imagesOf(set));
    rows.append({Pictures::clockPicture().toImage(), Pictures::circlingArrowsPicture().toImage(),
                 imageOf(Pictures::chartButtonPicture(), {18, 18}), imageOf(Pictures::applicationIcon(), {32, 32}),
                 imageOf(Pictures::applicationIcon(), {16, 16})});
    int lines = 0;
    for (const QList<QImage> &images : rows)
        lines += (int(images.size()) + 7) / 8;
    // Besides the picture lines, a fixed 300 px (2*80 + 50*2 + 40) is left below for the product
    // picture and the on/off strips.
    QImage sheet(8 * cell, lines * cell + 2 * 80 + 50 * 2 + 40, QImage::Format_ARGB32);
    sheet.fill(QColor(0xf4, 0xf4, 0xf4));
    QPainter painter(&sheet);
    int y = 0;
    for (const QList<QImage> &images : rows) {
        for (int i = 0; i < images.size(); ++i) {
            const int x = (i % 8) * cell;
            const int top = y + (i / 8) * cell;
            // The enlarged copy starts at the cell's top-left corner and the 1× copy is
            // right-aligned in the same cell, each 4 px in from the edge.
            painter.drawImage(QRect(x + 4, top + 4, images[i].width() * scale, images[i].height() * scale), images[i]);
            painter.drawImage(x + cell - images[i].width() - 4, top + 4, images[i]);
        }
        // Advances by the lines this row used, so the next row starts on a fresh line.
        y += ((int(images.size()) + 7) / 8) * cell;
    }
    // The grey backing the size of the product picture shows through wherever the picture is
    // transparent.
    painter.fillRect(QRect(0, y + 10, 320, 80), QColor(128, 128, 128));
    painter.drawPixmap(0, y + 10, Pictures::productPicture());
    // The strip is drawn once scaled to 160×100, twice its 80×50, and once at its own size.
    painter.drawPixmap(340, y + 10, Pictures::onOffStrip().scaled(160, 100));
    painter.drawPixmap(520, y + 10, Pictures::onOffStrip());
    return sheet;
}

// availableSizes must hold exactly one entry, so each icon carries a single pixmap of the set's
// size.
TEST(Pictures, EachListHasItsCountAndSize) {
    for (const PictureSet &set : pictureSets) {
        SCOPED_TRACE(set.name);
        const QList<QIcon> icons = set.make();
        ASSERT_EQ(icons.size(), set.count);
        for (const QIcon &icon : icons) {
            ASSERT_FALSE(icon.isNull());
            const QList<QSize> sizes = icon.availableSizes();
            ASSERT_EQ(sizes.size(), 1);
            EXPECT_EQ(sizes.first(), set.size);
        }
    }
}

// Thresholds: more than 15% of pixels at least half opaque and at least three opaque colours. The
// pairwise check makes 231 comparisons for the 22 tree pictures.
TEST(Pictures, NoPictureIsBlankAndNoTwoInAListAreAlike) {
    for (const PictureSet &set : pictureSets) {
        const QList<QImage> images = imagesOf(set);
        for (int i = 0; i < images.size(); ++i) {
            SCOPED_TRACE(std::string(set.name) + " " + std::to_string(i));
            EXPECT_GT(coverage(images[i]), 0.15);
            EXPECT_GE(distinctColours(images[i]), 3);
            for (int j = i + 1; j < images.size(); ++j)
                EXPECT_NE(images[i], images[j]) << "same as picture " << j;
        }
    }
}

// Indices follow iconPictures: 0–2 and 3–5 are two kinds in ok, caution, alarm order, 6 and 7 are
// off and on, and 8 and 9 are timeout pictures.
TEST(Pictures, IconTilesCarryTheirStateColour) {
    const QList<QIcon> icons = Pictures::iconPictures();
    // The tile's side strips, clear of the letters and the mark.
    const auto tileColour = [&](int index) {
        const QImage image = imageOf(icons[index], {32, 32});
        const Mean left = meanColour(image, QRect(3, 6, 2, 20));
        const Mean right = meanColour(image, QRect(27, 6, 2, 20));
        // Both side strips are averaged per channel; a strip with no opaque pixel adds zeros and
        // halves the mean.
        return Mean{(left.r + right.r) / 2, (left.g + right.g) / 2, (left.b + right.b) / 2};
    };
    const QRect body(6, 6, 20, 20);
    for (int kind : {0, 3}) {
        SCOPED_TRACE(kind == 0 ? "network" : "thermometer");
        const Mean ok = tileColour(kind + 0);
        const Mean caution = tileColour(kind + 1);
        const Mean alarm = tileColour(kind + 2);
        EXPECT_GT(ok.g, ok.r + 40);
        EXPECT_GT(alarm.r, alarm.g + 40);
        // Caution is judged as yellow: red and green both well above blue, with no order between
        // red and green.
        EXPECT_GT(caution.r, caution.b + 60);
        EXPECT_GT(caution.g, caution.b + 60);
    }
    const Mean off = meanColour(imageOf(icons[6], {32, 32}), body);
    const Mean on = meanColour(imageOf(icons[7], {32, 32}), body);
    // Grey means the summed red–green and green–blue differences stay under 20.
    EXPECT_LT(qAbs(off.r - off.g) + qAbs(off.g - off.b), 20) << "OFF is grey";
    EXPECT_GT(on.g, on.r + 40) << "ON is green";
    for (int index : {8, 9}) {
        // Timeout is read from a band along the top, x 3–28 and y 3–5, not from the body.
        const Mean timeout = meanColour(imageOf(icons[index], {32, 32}), QRect(3, 3, 26, 3));
        EXPECT_GT(timeout.b, timeout.r + 20) << "picture " << index << " is light blue";
    }
}

TEST(Pictures, OnOffStripHasGreenOnAboveGreyOff) {
    const QImage strip = Pictures::onOffStrip().toImage().convertToFormat(QImage::Format_ARGB32);
    // ON fills the upper 25 rows and OFF the lower 25. onOffPicture must equal each half pixel for
    // pixel.
    ASSERT_EQ(strip.size(), QSize(80, 50));
    const Mean on = meanColour(strip, QRect(4, 4, 72, 17));
    const Mean off = meanColour(strip, QRect(4, 29, 72, 17));
    EXPECT_GT(on.g, on.r + 40);
    EXPECT_LT(qAbs(off.r - off.g) + qAbs(off.g - off.b), 20);
    EXPECT_EQ(Pictures::onOffPicture(true).toImage().convertToFormat(QImage::Format_ARGB32), strip.copy(0, 0, 80, 25));
    EXPECT_EQ(Pictures::onOffPicture(false).toImage().convertToFormat(QImage::Format_ARGB32),
              strip.copy(0, 25, 80, 25));
}

TEST(Pictures, ProductPictureLetsTheCaptionShowThrough) {
    const QImage picture = Pictures::productPicture().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), QSize(320, 80));
    // The centre pixel (160, 40) must be fully transparent, alpha exactly 0.
    EXPECT_EQ(qAlpha(picture.pixel(160, 40)), 0) << "the caption's middle stays visible";
    EXPECT_GT(coverage(picture.copy(6, 18, 44, 44)), 0.8) << "the emblem is drawn";
}

TEST(Pictures, SmallPicturesAndApplicationIconAreDrawn) {
    EXPECT_EQ(Pictures::clockPicture().size(), QSize(16, 16));
    EXPECT_EQ(Pictures::circlingArrowsPicture().size(), QSize(16, 16));
    EXPECT_GT(coverage(Pictures::clockPicture().toImage()), 0.3);
    EXPECT_GT(coverage(Pictures::circlingArrowsPicture().toImage()), 0.15);
    EXPECT_GT(coverage(imageOf(Pictures::chartButtonPicture(), {18, 18})), 0.5);
    const QList<QSize> sizes = Pictures::applicationIcon().availableSizes();
    // Only requires these three sizes to be present; further sizes are allowed.
    EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(32, 32)) && sizes.contains(QSize(48, 48)));
}

// Set ZOT_CONTACT_SHEET to a file name to get every picture on one sheet for a visual check.
TEST(Pictures, ContactSheetShowsEveryPicture) {
    const QImage sheet = contactSheet();
    // More than 200 distinct opaque colours only shows the sheet is not mostly empty. The saved
    // file is what serves the visual check.
    EXPECT_GT(distinctColours(sheet), 200);
    // An unset variable gives an empty string, so nothing is written by default. A failed save
    // fails the test.
    const QString target = qEnvironmentVariable("ZOT_CONTACT_SHEET");
    if (!target.isEmpty()) {
        ASSERT_TRUE(sheet.save(target));
        std::cout << "contact sheet: " << target.toStdString() << '\n';
    }
}

} // namespace

TEST(Pictures, ApplicationPictureFillsEveryDesktopIconSize) {
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        // Each side length must give a square of that size, at least 80% covered.
        const QImage image = Pictures::applicationPicture(size).toImage();
        EXPECT_EQ(image.size(), QSize(size, size)) << size;
        EXPECT_GT(coverage(image), 0.8) << size;
    }
}
