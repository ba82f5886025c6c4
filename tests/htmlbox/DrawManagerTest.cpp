/*
 * Tests the Qt drawing helpers: fills, gradients, frames, lines, effect copies, list cells,
 * shadowed bitmaps, blending, tiling and icon sizes, and the bottom-up, four-byte-padded rows of a
 * paletted bitmap. Nearly every test paints onto a canvas from test::Canvas through a QPainter,
 * finishes the painter by leaving a scope or calling end(), then reads single pixels back. The
 * shadow size helper is checked on its own, and a death test runs a large soft-shadow paint in a
 * child process to measure its peak resident memory. That memory test is skipped under
 * AddressSanitizer.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "HtmlTestSupport.h"
#include "htmlbox/CCeXDib.h"
#include "htmlbox/CPPDrawManager.h"

namespace qff {
namespace {

// Sums the three channels (0 to 765) so that pixels can be ranked by lightness; it is only
// compared, never read as a perceived brightness.
int Brightness(QRgb p) {
    return qRed(p) + qGreen(p) + qBlue(p);
}

// The notice background: vbump in yellow with a light middle, granularity 0.
TEST(FillArea, VerticalBumpIsLightestInTheMiddleColumnAndYellowAtBothEdges) {
    QImage image = test::Canvas(200, 20, Qt::black);
    CPPDrawManager manager;
    {
        // The painter lives in its own scope so painting is finished before any pixel is read.
        QPainter painter(&image);
        manager.FillArea(&painter, QRect(0, 0, 200, 20), FillEffect::VBump,
                         MakeColorRef(253, 236, 81), MakeColorRef(254, 243, 169),
                         MakeColorRef(253, 236, 81), 0);
    }
    // Scans row 10 for the lightest pixel, so the middle column can be held against every other
    // column.
    int lightest = 0;
    for (int x = 0; x < 200; ++x) {
        lightest = std::max(lightest, Brightness(image.pixel(x, 10)));
    }
    const QRgb middleColumn = image.pixel(100, 10);
    // An equal rather than a strict maximum: another column may tie with the middle one.
    EXPECT_EQ(Brightness(middleColumn), lightest);
    EXPECT_NEAR(qRed(middleColumn), 254, 1);
    EXPECT_NEAR(qGreen(middleColumn), 243, 1);
    EXPECT_NEAR(qBlue(middleColumn), 169, 1);
    EXPECT_LT(Brightness(image.pixel(20, 10)), lightest);
    EXPECT_LT(Brightness(image.pixel(180, 10)), lightest);
    for (int x : {0, 199}) {
        const QRgb edge = image.pixel(x, 10);
        // The tolerances grow with how far each channel travels from edge to middle: red moves 1,
        // green 7 and blue 88. The edge columns can therefore sit a little off the edge colour,
        // most of all in blue.
        EXPECT_NEAR(qRed(edge), 253, 2) << x;
        EXPECT_NEAR(qGreen(edge), 236, 3) << x;
        EXPECT_NEAR(qBlue(edge), 81, 6) << x;
    }
    // Every row is the same: the bump runs across the width only.
    for (int y = 0; y < 20; ++y) {
        // Comparing every row with row 10 shows that the colour depends on x only.
        EXPECT_EQ(image.pixel(100, y), image.pixel(100, 10));
    }
}

// Effects 0 to 6 are probed where each one must show a single colour. The values 99 and -1 are
// cast to FillEffect like the rest and are expected to paint red at their probe, just as effect 0
// does.
TEST(FillArea, GradientEffectsSplitAtTheMiddle) {
    const ColorRef red = MakeColorRef(255, 0, 0);
    const ColorRef green = MakeColorRef(0, 255, 0);
    const ColorRef blue = MakeColorRef(0, 0, 255);
    struct Case {
        int effect;
        QPoint probe;
        QRgb expected;
    };
    // 128 x 128: band k of a half covers 1 pixel, band 0 is the from colour.
    const Case cases[] = {
        {0, QPoint(100, 100), qRgb(255, 0, 0)}, {1, QPoint(0, 50), qRgb(255, 0, 0)},
        {2, QPoint(50, 0), qRgb(255, 0, 0)},    {3, QPoint(64, 5), qRgb(0, 0, 255)},
        {4, QPoint(5, 64), qRgb(0, 0, 255)},    {5, QPoint(64, 5), qRgb(0, 255, 0)},
        {6, QPoint(5, 64), qRgb(0, 255, 0)},    {99, QPoint(10, 10), qRgb(255, 0, 0)},
        {-1, QPoint(10, 10), qRgb(255, 0, 0)},
    };
    for (const Case& c : cases) {
        QImage image = test::Canvas(128, 128, Qt::black);
        CPPDrawManager manager;
        QPainter painter(&image);
        manager.FillArea(&painter, QRect(0, 0, 128, 128), static_cast<FillEffect>(c.effect), red,
                         green, blue, 0);
        // This painter is not scoped, so end() must come before the pixel is read.
        painter.end();
        EXPECT_EQ(image.pixel(c.probe), c.expected) << "effect " << c.effect;
    }
}

// Ten pixels still take their colours from all 64 steps: pixel i shows band k_i.
TEST(PaintGradient, TenPixelsSkipEmptyBandsAndEndOneStepShortOfTheTarget) {
    QImage image = test::Canvas(10, 1, Qt::white);
    CPPDrawManager manager;
    {
        QPainter painter(&image);
        manager.PaintGradient(&painter, QRect(0, 0, 10, 1), MakeColorRef(0, 0, 0),
                              MakeColorRef(255, 0, 0), true);
    }
    // The figures match k*255/64 rounded down for bands k = 6, 12, 19, 25, 31, 38, 44, 51, 57, 63.
    // For example 6*255/64 = 23.9 gives 23, and 63*255/64 = 251.0 gives 251, one step short of
    // 255.
    const int expectedRed[10] = {23, 47, 75, 99, 123, 151, 175, 203, 227, 251};
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(qRed(image.pixel(x, 0)), expectedRed[x]) << "pixel " << x;
    }
}

TEST(FillArea, TexturesOfAHugeRectangleOnlyComputeTheVisiblePart) {
    QImage image = test::Canvas(64, 48, Qt::black);
    CPPDrawManager manager;
    QPainter painter(&image);
    for (int effect = 7; effect <= 15; ++effect) {
        // The rectangle spans 10^12 pixels, but only the 64 x 48 canvas is visible. Each of the
        // texture effects 7 to 15 must finish and leave something other than black at the centre.
        manager.FillArea(&painter, QRect(-500000, -500000, 1000000, 1000000),
                         static_cast<FillEffect>(effect), MakeColorRef(0, 0, 255),
                         MakeColorRef(0, 255, 0), MakeColorRef(255, 0, 0), 5);
    }
    painter.end();
    EXPECT_NE(image.pixel(32, 24), qRgb(0, 0, 0));
}

TEST(FillArea, TexturesFollowTheGranularityAndTheirGeometry) {
    // hshade, granularity 0: bottom row near the end colour, top row near the start colour.
    QImage image = test::Canvas(40, 100, Qt::black);
    CPPDrawManager manager;
    {
        QPainter painter(&image);
        // Runs from white through mid grey to black with granularity 0. The probes need the bottom
        // row under 8, the top row over 245, and row 75 darker than row 25.
        manager.FillArea(&painter, QRect(0, 0, 40, 100), FillEffect::HShade,
                         MakeColorRef(255, 255, 255), MakeColorRef(128, 128, 128),
                         MakeColorRef(0, 0, 0), 0);
    }
    EXPECT_LT(qRed(image.pixel(20, 99)), 8);
    EXPECT_GT(qRed(image.pixel(20, 0)), 245);
    EXPECT_LT(qRed(image.pixel(20, 75)), qRed(image.pixel(20, 25)));
}

TEST(CCeXDib, RowsAreStoredBottomUpAndPaddedToFourBytes) {
    CCeXDib dib;
    ASSERT_TRUE(dib.Allocate(5, 3));
    // Five 1-byte pixels take 5 bytes, which round up to the next multiple of four: 8.
    EXPECT_EQ(dib.Stride(), 8);
    dib.SetPaletteEntry(1, MakeColorRef(255, 0, 0));
    // Row 0 is the bottom row, so this pixel must land at image y = 2, while y = 0 stays black.
    dib.Row(0)[0] = 1;  // bottom-left pixel
    QImage image = test::Canvas(5, 3, Qt::black);
    {
        QPainter painter(&image);
        dib.BlitTo(&painter, 0, 0);
    }
    EXPECT_EQ(image.pixel(0, 2), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    // Zero width is refused, and so is 2^20 x 2^20, which would be 2^40 bytes.
    EXPECT_FALSE(dib.Allocate(0, 10));
    EXPECT_FALSE(dib.Allocate(1 << 20, 1 << 20));
}

class FrameTest : public ::testing::Test {
  protected:
    // The frame covers x and y from 2 to 17, with red as the light colour and blue as the dark
    // one. The style number is cast straight to LineStyle.
    QImage Frame(int style, int width) {
        QImage image = test::Canvas(20, 20, Qt::white);
        CPPDrawManager manager;
        QPainter painter(&image);
        manager.StrokeFrame(&painter, QRect(2, 2, 16, 16), MakeColorRef(255, 0, 0),
                            MakeColorRef(0, 0, 255), static_cast<LineStyle>(style), width);
        return image;
    }
};

TEST_F(FrameTest, SolidFrameIsLightTopLeftAndDarkBottomRight) {
    // Style 1 at width 1: the right and bottom edges are drawn on 17, the last pixel inside the
    // rectangle, and column 18 stays white.
    const QImage image = Frame(1, 1);
    EXPECT_EQ(image.pixel(2, 10), qRgb(255, 0, 0));   // left
    EXPECT_EQ(image.pixel(10, 2), qRgb(255, 0, 0));   // top
    EXPECT_EQ(image.pixel(17, 10), qRgb(0, 0, 255));  // right, inside the rectangle
    EXPECT_EQ(image.pixel(10, 17), qRgb(0, 0, 255));  // bottom
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(18, 10), qRgb(255, 255, 255));  // nothing outside
}

TEST_F(FrameTest, WidthZeroDrawsNothing) {
    const QImage image = Frame(1, 0);
    // The whole image is compared, so a width of 0 must not touch even one pixel.
    EXPECT_EQ(image, test::Canvas(20, 20, Qt::white));
}

TEST_F(FrameTest, DottedFrameAlternatesAlongItsEdges) {
    const QImage image = Frame(3, 1);
    int set = 0;
    int gaps = 0;
    // Starting at x = 3 skips the corner. Because each pixel must differ from its right neighbour,
    // the top edge alternates pixel by pixel.
    for (int x = 3; x < 17; ++x) {
        (image.pixel(x, 2) == qRgb(255, 0, 0) ? set : gaps)++;
        EXPECT_NE(image.pixel(x, 2), image.pixel(x + 1, 2)) << x;
    }
    EXPECT_GT(set, 4);
    EXPECT_GT(gaps, 4);
}

TEST_F(FrameTest, DoubleFrameRepeatsTwiceTheWidthInside) {
    // Style 6 at width 1: lines at 2 and 4 with a gap at 3, and the inner dark line at 15, two
    // pixels in from 17.
    const QImage image = Frame(6, 1);
    EXPECT_EQ(image.pixel(2, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(3, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(4, 10), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(15, 10), qRgb(0, 0, 255));
}

TEST(StrokeLine, WidthBelowOneDrawsNothingAndDoubleAddsASecondLine) {
    QImage image = test::Canvas(20, 20, Qt::white);
    CPPDrawManager manager;
    {
        QPainter painter(&image);
        // Arguments: from (0,5) to (19,5), width 0, colour 0, solid style. The whole canvas must
        // stay white.
        manager.StrokeLine(&painter, 0, 5, 19, 5, 0, 0, LineStyle::Solid);
    }
    EXPECT_EQ(image, test::Canvas(20, 20, Qt::white));
    {
        QPainter painter(&image);
        // With width 1 and the double style, a second line is expected two rows down, at y = 7,
        // with y = 6 left white.
        manager.StrokeLine(&painter, 0, 5, 19, 5, 1, 0, LineStyle::Double);
    }
    EXPECT_EQ(image.pixel(10, 5), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(10, 6), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(10, 7), qRgb(0, 0, 0));
}

TEST(MakeEffectCopy, EffectsApplyInOrderAndKeyedPixelsBecomeTransparent) {
    struct Case {
        const char* name;
        std::uint32_t effect;
        QRgb source;
        QRgb expected;
    };
    // The expected values match these rules. Grey uses weights 0.299, 0.587 and 0.114, truncated:
    // 29.9 + 88.05 + 22.8 = 140.75 gives 140. Darken is x*3/4 truncated, so 201 gives 150. Lighten
    // is x*5/4 capped at 255, so 150 gives 187. Grey then darken gives 140*3/4 = 105. Solid takes
    // the last colour argument (9,8,7), and invert after it gives 255 minus each channel. A source
    // equal to the key (255,0,255) becomes fully transparent even with grey set.
    const Case cases[] = {
        {"none", 0, qRgb(100, 150, 200), qRgb(100, 150, 200)},
        {"grey", IMG_GREY, qRgb(100, 150, 200), qRgb(140, 140, 140)},
        {"darken", IMG_DARKEN, qRgb(100, 150, 201), qRgb(75, 112, 150)},
        {"lighten caps at 255", IMG_LIGHTEN, qRgb(100, 150, 240), qRgb(125, 187, 255)},
        {"grey then darken", IMG_GREY | IMG_DARKEN, qRgb(100, 150, 200), qRgb(105, 105, 105)},
        {"solid", IMG_SOLID, qRgb(1, 2, 3), qRgb(9, 8, 7)},
        {"invert last", IMG_SOLID | IMG_INVERT, qRgb(1, 2, 3), qRgb(246, 247, 248)},
        {"keyed", IMG_GREY, qRgb(255, 0, 255), qRgba(0, 0, 0, 0)},
    };
    CPPDrawManager manager;
    for (const Case& c : cases) {
        QImage source(1, 1, QImage::Format_RGB32);
        source.setPixel(0, 0, c.source);
        const QImage copy = manager.MakeEffectCopy(
            source, 1, 1, c.effect, true, MakeColorRef(255, 0, 255), MakeColorRef(9, 8, 7));
        EXPECT_EQ(copy.pixel(0, 0), c.expected) << c.name;
    }
    // Every source in the loop was RGB32, so the last copy had no alpha.
    EXPECT_FALSE(manager.LastCopyHadAlpha());
    QImage withAlpha(1, 1, QImage::Format_ARGB32);
    withAlpha.fill(qRgba(10, 20, 30, 128));
    manager.MakeEffectCopy(withAlpha, 1, 1, 0, false, 0, 0);
    EXPECT_TRUE(manager.LastCopyHadAlpha());
    // A null source gives a null copy instead of a painted one.
    EXPECT_TRUE(manager.MakeEffectCopy(QImage(), 1, 1, 0, false, 0, 0).isNull());
}

// Four 16-pixel cells across the strip: red, green, blue, yellow.
QImage Strip() {
    QImage strip(64, 16, QImage::Format_RGB32);
    const QRgb colours[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    for (int x = 0; x < 64; ++x) {
        for (int y = 0; y < 16; ++y) {
            strip.setPixel(x, y, colours[x / 16]);
        }
    }
    return strip;
}

TEST(PaintListCell, DrawsTheIndexedCellAndNothingPastTheLast) {
    CPPDrawManager manager;
    QImage image = test::Canvas(16, 16, Qt::white);
    QPainter painter(&image);
    // Index 3 with 16 x 16 cells selects the fourth cell, yellow.
    EXPECT_TRUE(manager.PaintListCell(&painter, 0, 0, 16, 16, Strip(), 3, 16, 16, false, 0, 0,
                                      ShadowSpec{}));
    EXPECT_EQ(image.pixel(8, 8), qRgb(255, 255, 0));
    image.fill(Qt::white);
    // Index 4 lies past the fourth and last cell. The next call has a cell width of 0. Both are
    // refused, and the white pixel after end() shows that neither painted anything.
    EXPECT_FALSE(manager.PaintListCell(&painter, 0, 0, 16, 16, Strip(), 4, 16, 16, false, 0, 0,
                                       ShadowSpec{}));
    EXPECT_FALSE(manager.PaintListCell(&painter, 0, 0, 16, 16, Strip(), 0, 0, 16, false, 0, 0,
                                       ShadowSpec{}));
    painter.end();
    EXPECT_EQ(image.pixel(8, 8), qRgb(255, 255, 255));
}

TEST(PaintBitmap, ShadowDarkensBelowAndAnUnshadowedPictureMovesToTheShadowPlace) {
    QImage square(8, 8, QImage::Format_RGB32);
    square.fill(qRgb(0, 0, 255));
    CPPDrawManager manager;
    ShadowSpec shadow;
    shadow.wanted = true;
    shadow.colour = MakeColorRef(128, 128, 128);

    QImage hard = test::Canvas(20, 20, Qt::white);
    {
        QPainter painter(&hard);
        // dx and dy keep their defaults. The asserts show that this shadow covers (10,10) but not
        // (15,15).
        manager.PaintBitmap(&painter, 0, 0, 8, 8, square, false, 0, IMG_SHADOW, shadow);
    }
    EXPECT_EQ(hard.pixel(2, 2), qRgb(0, 0, 255));
    EXPECT_NEAR(qRed(hard.pixel(10, 10)), 128, 1);  // white times 128 / 255
    EXPECT_EQ(hard.pixel(15, 15), qRgb(255, 255, 255));

    QImage soft = test::Canvas(20, 20, Qt::white);
    {
        QPainter painter(&soft);
        manager.PaintBitmap(&painter, 0, 0, 8, 8, square, false, 0, IMG_SOFT_SHADOW, shadow);
    }
    // At (8,8) the soft shadow is darker than white but lighter than the middle of the hard
    // shadow.
    EXPECT_LT(qRed(soft.pixel(8, 8)), 255);
    EXPECT_GT(qRed(soft.pixel(8, 8)), qRed(hard.pixel(10, 10)));

    QImage raised = test::Canvas(20, 20, Qt::white);
    {
        QPainter painter(&raised);
        // The effect is 0 but the shadow is wanted. The picture is drawn moved: (1,1) stays white
        // and (11,11) turns blue.
        manager.PaintBitmap(&painter, 0, 0, 8, 8, square, false, 0, 0, shadow);
    }
    EXPECT_EQ(raised.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(raised.pixel(11, 11), qRgb(0, 0, 255));
}

// A picture too big to shadow pixel by pixel: the shadow is worked out at a bounded size
// and stretched, so it still lies under the picture, offset, dark inside and soft at
// its edges.
TEST(PaintBitmap, ShadowOfAHugePictureIsStretchedFromABoundedOne) {
    // The work size must fit within kMaxShadowPixels and keep the aspect ratio. 1000 x 1000
    // already fits and passes through unchanged.
    const QSize work = CPPDrawManager::ShadowWorkSize(4096, 4096);
    EXPECT_LE(static_cast<long long>(work.width()) * work.height(),
              CPPDrawManager::kMaxShadowPixels);
    EXPECT_EQ(work.width(), work.height());
    EXPECT_EQ(CPPDrawManager::ShadowWorkSize(1000, 1000), QSize(1000, 1000));
    const QSize wide = CPPDrawManager::ShadowWorkSize(4096, 1024);
    EXPECT_EQ(wide.width(), 4 * wide.height());

    // With dx = dy = 40, the shadow covers x from 40 to 3040 and y from 40 to 1040.
    QImage picture(3000, 1000, QImage::Format_ARGB32);
    picture.fill(qRgb(0, 0, 255));
    CPPDrawManager manager;
    ShadowSpec shadow;
    shadow.wanted = true;
    shadow.dx = 40;
    shadow.dy = 40;
    shadow.colour = MakeColorRef(128, 128, 128);
    for (const std::uint32_t effect : {IMG_SHADOW, IMG_SOFT_SHADOW}) {
        QImage canvas = test::Canvas(3100, 1100, Qt::white);
        {
            QPainter painter(&canvas);
            manager.PaintBitmap(&painter, 0, 0, 3000, 1000, picture, false, 0, effect, shadow);
        }
        EXPECT_EQ(canvas.pixel(1500, 500), qRgb(0, 0, 255)) << effect;
        // Under the shadow's middle beside the picture: white times 128 / 255.
        EXPECT_NEAR(qRed(canvas.pixel(3020, 520)), 128, 3) << effect;
        EXPECT_NEAR(qRed(canvas.pixel(1500, 1020)), 128, 3) << effect;
        // Outside the shadow's area nothing changes.
        EXPECT_EQ(canvas.pixel(3060, 500), qRgb(255, 255, 255)) << effect;
        EXPECT_EQ(canvas.pixel(1500, 1060), qRgb(255, 255, 255)) << effect;
        EXPECT_EQ(canvas.pixel(3020, 20), qRgb(255, 255, 255)) << effect;
    }
}

// Memory figures mean nothing under AddressSanitizer, which keeps freed memory in
// quarantine.
#if defined(__SANITIZE_ADDRESS__)
#define QFF_MEMORY_FIGURES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This branch reaches compilers that report AddressSanitizer only through __has_feature.
#define QFF_MEMORY_FIGURES 0
#endif
#endif
#ifndef QFF_MEMORY_FIGURES
// Any other build measures memory.
#define QFF_MEMORY_FIGURES 1
#endif

#if QFF_MEMORY_FIGURES
// Peak resident memory of the calling process in bytes.
long long PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux, ru_maxrss is given in kilobytes.
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

long long ResidentBytes() {
    // The second field of statm counts resident pages. If the file cannot be read, the function
    // returns 0.
    long pages = 0;
    long resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return static_cast<long long>(resident) * sysconf(_SC_PAGESIZE);
}

// Paints a soft-shadowed 4096 x 4096 picture and ends the process with 0 when the paint
// raised the peak of resident memory by less than `budget` bytes, with 1 otherwise.
[[noreturn]] void PaintHugeShadowWithin(long long budget) {
    // 4096 x 4096 pixels at 4 bytes each is 64 MiB.
    QImage picture(4096, 4096, QImage::Format_ARGB32);
    picture.fill(qRgb(0, 0, 255));
    QImage canvas = test::Canvas(4200, 4200, Qt::white);
    CPPDrawManager manager;
    ShadowSpec shadow;
    shadow.wanted = true;
    shadow.dx = 64;
    shadow.dy = 64;
    // Once to load what painting needs at all, then the paint that is measured.
    {
        QPainter painter(&canvas);
        // A 16 x 16 warm-up paint, so that one-time allocations fall outside the measured growth.
        manager.PaintBitmap(&painter, 0, 0, 16, 16, picture.copy(0, 0, 16, 16), false, 0,
                            IMG_SOFT_SHADOW, shadow);
    }
    // Taking the larger of the peak and the current resident size means only a rise above both
    // counts as growth.
    const long long before = std::max(PeakResidentBytes(), ResidentBytes());
    {
        QPainter painter(&canvas);
        manager.PaintBitmap(&painter, 0, 0, 4096, 4096, picture, false, 0, IMG_SOFT_SHADOW, shadow);
    }
    const long long grown = PeakResidentBytes() - before;
    std::fprintf(stderr, "the paint took %lld MB more\n", grown >> 20);
    // _Exit ends the child at once without running destructors. Passing also needs the shadow band
    // right of the picture (x from 4096 to 4160) to be darkened, with red below 200.
    std::_Exit(grown < budget && qRed(canvas.pixel(4096 + 32, 2000)) < 200 ? 0 : 1);
}

#endif  // QFF_MEMORY_FIGURES

TEST(PaintBitmap, SoftShadowOfA4096PicturePaintsInBoundedMemory) {
#if QFF_MEMORY_FIGURES
    // The picture's effect copy alone is 64 MB; the shadow may add a bounded amount, not
    // the 300 MB and more that working it out at full size took.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PaintHugeShadowWithin(160ll << 20), ::testing::ExitedWithCode(0), "");
#else
    GTEST_SKIP() << "no memory figures under AddressSanitizer";
#endif
}

TEST(BlendOnto, HalfAlphaMixesSourceAndDestination) {
    QImage source(2, 2, QImage::Format_ARGB32);
    source.fill(qRgba(255, 0, 0, 128));
    QImage image = test::Canvas(2, 2, Qt::white);
    CPPDrawManager manager;
    {
        QPainter painter(&image);
        // Red at alpha 128 over white: red stays 255, and green becomes 255 * (1 - 128/255) = 127.
        manager.BlendOnto(source, &painter, 0, 0, 2, 2);
    }
    EXPECT_EQ(qRed(image.pixel(0, 0)), 255);
    EXPECT_NEAR(qGreen(image.pixel(0, 0)), 127, 1);
}

TEST(TileBitmap, RepeatsFromTheTopLeftAndClipsAtTheEdges) {
    QImage tile(2, 2, QImage::Format_RGB32);
    tile.fill(qRgb(0, 0, 0));
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    QImage image = test::Canvas(7, 7, Qt::white);
    CPPDrawManager manager;
    {
        QPainter painter(&image);
        // The area covers pixels 1 to 5. The tile starts at its top-left corner, so red falls at
        // 1, 3 and 5, and nothing is drawn at 0 or 6.
        manager.TileBitmap(&painter, QRect(1, 1, 5, 5), tile, 2, 2);
    }
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(2, 1), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(6, 6), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(IconSize, IsTheSystemSizeOrSmallerAndScaleIconStretches) {
    QPixmap small(16, 16);
    small.fill(Qt::red);
    // A 16 x 16 icon keeps its size, a 64 x 64 one is reported as 32 x 32, and an empty icon as 0
    // x 0.
    EXPECT_EQ(CPPDrawManager::IconSize(QIcon(small)), QSize(16, 16));
    QPixmap large(64, 64);
    large.fill(Qt::red);
    EXPECT_EQ(CPPDrawManager::IconSize(QIcon(large)), QSize(32, 32));
    EXPECT_EQ(CPPDrawManager::IconSize(QIcon()), QSize(0, 0));
    EXPECT_EQ(CPPDrawManager::IconSize(CPPDrawManager::ScaleIcon(QIcon(small), 24, 24)),
              QSize(24, 24));
    EXPECT_EQ(CPPDrawManager::BitmapSize(Strip()), QSize(64, 16));
}

}  // namespace
}  // namespace qff
