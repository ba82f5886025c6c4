/*
 * Checks the picture box by grabbing it as an image and testing pixels. It covers where and in
 * what colour the state message is drawn, the stretched, natural and centred draw modes, and files
 * that must leave the box blank. It also covers a missing file, an empty path, a file deleted
 * while shown, sibling widgets laid over the box, and a preview started from a worker thread. The
 * fixture gives the palette a dark button colour, sizes the box 300 x 200 and writes a 4 x 3 red
 * PNG to a temporary folder. The helpers then find the non-fill bounding box and count text lines.
 */
#include "view/CPictureBox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QtTest/QTest>

namespace qff {
namespace {

// The fill: the system's button face, whatever the palette of a look says.
QColor Face() {
    // Taken from the box rather than its palette, because SetUp sets the palette's Button to
    // kLookButton, which the fill must ignore.
    return CPictureBox::SystemButtonFace();
}
// A dark look's button colour, which the box must not take up.
const QColor kLookButton(0x6a, 0x6a, 0x6a);

QImage Grab(QWidget& widget) {
    // Converting to RGB32 makes every pixel opaque 0xffRRGGBB, so it compares directly with
    // QColor::rgb().
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Bounding box of everything that is not the face colour.
QRect InkBounds(const QImage& image) {
    // A default QRect is null, and |= with a null side returns the other side. The first ink pixel
    // therefore seeds the box, and an all-fill image stays null, which the tests read as blank.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != Face().rgb()) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// Rows holding ink, grouped into runs of consecutive rows: one run per text line.
int InkLineCount(const QImage& image) {
    // A line is counted only on a fill-to-ink change between rows. For example, rows fill, ink,
    // ink, fill, ink give 2.
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        // Stops scanning a row at its first ink pixel.
        for (int x = 0; x < image.width() && !ink; ++x) {
            ink = image.pixel(x, y) != Face().rgb();
        }
        lines += ink && !inLine;
        inLine = ink;
    }
    return lines;
}

quint32 Crc32(const QByteArray& bytes) {
    // Starts at all ones and is inverted at the end, as PNG chunk CRCs are. 0u - (crc & 1u) is all
    // ones for an odd crc and zero otherwise, so the constant is XORed in only after an odd bit
    // shifts out.
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Lays out a chunk as a 4-byte big-endian length of the data alone, then the type, the data, and a
// big-endian CRC over type plus data. An empty IEND is therefore 12 bytes.
QByteArray PngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk(4, '\0');
    qToBigEndian(static_cast<quint32>(data.size()), chunk.data());
    const QByteArray body = QByteArray(type) + data;
    QByteArray crc(4, '\0');
    qToBigEndian(Crc32(body), crc.data());
    return chunk + body + crc;
}

// A well-formed header for a 20000 x 20000 RGBA picture (1.6 GB decoded) with a
// token of pixel data: decoding it must be refused, not attempted.
QByteArray HugePng() {
    // IHDR data is 13 bytes: width and height as big-endian 32-bit values, then bit depth, colour
    // type, and the compression, filter and interlace bytes, which are left at zero.
    QByteArray header(13, '\0');
    qToBigEndian(20000u, header.data());
    qToBigEndian(20000u, header.data() + 4);
    header[8] = 8;  // bit depth
    header[9] = 6;  // RGBA
    // The signature, header, a tiny IDAT and IEND make a file that parses as PNG, so only its
    // stated size can stop the decode.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
           PngChunk("IDAT", QByteArray::fromHex("789c030000000001")) + PngChunk("IEND", {});
}

class PictureBox : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QPalette pal = box.palette();
        // If the box filled with the palette's Button colour, every pixel would count as ink and
        // the blank checks would fail.
        pal.setColor(QPalette::Button, kLookButton);
        pal.setColor(QPalette::WindowText, Qt::black);
        box.setPalette(pal);
        // The pixel checks depend on this size: corners at 299 and 199, centre at (150, 100).
        box.resize(300, 200);
        QImage red(4, 3, QImage::Format_RGB32);
        red.fill(Qt::red);
        redPath = dir.filePath(QStringLiteral("red.png"));
        ASSERT_TRUE(red.save(redPath));
    }

    // Returns the path even if opening failed, recording only a non-fatal failure. The QFile
    // closes when it leaves scope, so the bytes are on disk before the path is used.
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir dir;
    QString redPath;
    CPictureBox box;
};

TEST_F(PictureBox, MessageStartsAtTenTwentyOnTwoLines) {
    box.ShowPreview(QString(), PreviewState::NoFiles);
    const QImage image = Grab(box);
    const QRect ink = InkBounds(image);
    ASSERT_FALSE(ink.isNull());
    const QFontMetrics metrics(box.font());
    // Glyphs start at or just right of x = 10; the first line box starts at y = 20.
    EXPECT_GE(ink.left(), 10);
    // Up to two pixels of slack allow for the first glyph's left bearing.
    EXPECT_LE(ink.left(), 12);
    EXPECT_GE(ink.top(), 20);
    // The tallest glyph tops must lie between the line box top and the first baseline.
    EXPECT_LT(ink.top(), 20 + metrics.ascent());
    EXPECT_EQ(InkLineCount(image), 2);
    // The second line's ink must reach at least one line spacing below the first line box.
    EXPECT_GE(ink.bottom(), 20 + metrics.lineSpacing());
}

// A dark look's light text colour does not reach the message: black on the face.
TEST_F(PictureBox, MessageIsBlackOnTheButtonFaceWhateverTheLook) {
    QPalette pal = box.palette();
    // Every text role is made white, so any role the box used for its message would leave pixels
    // lighter than the fill.
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::ButtonText, Qt::white);
    pal.setColor(QPalette::Text, Qt::white);
    box.setPalette(pal);
    box.ShowPreview(QString(), PreviewState::SelectToPreview);
    const QImage image = Grab(box);
    // (2, 2) is above and left of the message, so it must show the fill.
    EXPECT_EQ(image.pixelColor(2, 2), Face());
    int darkest = 255;
    int lightest = 0;
    // This area covers the start of the message. Some pixel must be near black, gray below 40.
    for (int y = 20; y < 60; ++y) {
        for (int x = 10; x < 150; ++x) {
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
            lightest = std::max(lightest, qGray(image.pixel(x, y)));
        }
    }
    EXPECT_LT(darkest, 40);
    EXPECT_LE(lightest, qGray(Face().rgb())) << "nothing lighter than the face: no white text";
}

TEST_F(PictureBox, PictureFillsTheWholeBox) {
    box.ShowPreview(redPath, PreviewState::Picture);
    ASSERT_TRUE(box.HasPicture());
    // Stretched is the mode after ShowPreview with a picture, so the 4 x 3 picture covers all 300
    // x 200 pixels.
    EXPECT_EQ(box.GetDrawMode(), DrawMode::Stretched);
    const QImage image = Grab(box);
    for (const QPoint p :
         {QPoint(0, 0), QPoint(299, 0), QPoint(0, 199), QPoint(299, 199), QPoint(150, 100)}) {
        EXPECT_EQ(image.pixel(p), QColor(Qt::red).rgb()) << p.x() << "," << p.y();
    }
}

TEST_F(PictureBox, NaturalAndCentredKeepThePictureSize) {
    box.SetPicture(redPath, PreviewState::Picture);
    box.SetDrawMode(DrawMode::Natural);
    // Natural draws the picture unscaled at the top-left corner.
    EXPECT_EQ(InkBounds(Grab(box)), QRect(0, 0, 4, 3));
    box.SetDrawMode(DrawMode::Centred);
    // Centred places the 4 x 3 picture at the box centre (150, 100) less half its size: (148, 99).
    EXPECT_EQ(InkBounds(Grab(box)), QRect(150 - 2, 100 - 1, 4, 3));
}

TEST_F(PictureBox, BadPictureFilesLeaveTheBoxBlank) {
    QFile good(redPath);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray png = good.readAll();
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each case is a file that yields no picture: no bytes, a PNG cut in half, text under a
    // picture name, a header claiming a huge picture, and filler bytes under an .emf name.
    const Case cases[] = {
        {"empty.png", {}},
        {"truncated.png", png.left(png.size() / 2)},
        {"text.jpg", "this is not a picture at all\n"},
        {"huge.png", HugePng()},
        {"drawing.emf", QByteArray(400, '\x01')},
    };
    for (const Case& c : cases) {
        // Showing the red picture first proves each bad file clears a picture already on screen.
        box.ShowPreview(redPath, PreviewState::Picture);
        QElapsedTimer timer;
        timer.start();
        box.ShowPreview(Write(QString::fromLatin1(c.name), c.bytes), PreviewState::SelectToPreview);
        // The 5 second bound catches a decoder that tries to build the huge picture.
        EXPECT_LT(timer.elapsed(), 5000) << c.name;
        EXPECT_FALSE(box.HasPicture()) << c.name;
        // Blank: no picture and no message.
        EXPECT_TRUE(InkBounds(Grab(box)).isNull()) << c.name;
    }
}

TEST_F(PictureBox, MissingFileShowsTheStateMessage) {
    box.ShowPreview(redPath, PreviewState::Picture);
    // Unlike an unreadable file, a missing path shows the state's two-line message.
    box.ShowPreview(dir.filePath(QStringLiteral("gone.png")), PreviewState::NoImage);
    EXPECT_FALSE(box.HasPicture());
    EXPECT_EQ(InkLineCount(Grab(box)), 2);
}

TEST_F(PictureBox, EmptyPathInPictureStateIsBlank) {
    box.ShowPreview(redPath, PreviewState::Picture);
    // An empty path clears the earlier picture, and the Picture state has no message to draw.
    box.ShowPreview(QString(), PreviewState::Picture);
    EXPECT_FALSE(box.HasPicture());
    EXPECT_TRUE(InkBounds(Grab(box)).isNull());
}

TEST_F(PictureBox, ShownPictureHoldsNoFileOpen) {
    box.ShowPreview(redPath, PreviewState::Picture);
    const QString target = QFileInfo(redPath).canonicalFilePath();
    // Lists every open descriptor of the process through /proc/self/fd, which exists on Linux.
    // None may link to the picture, so the box must not keep the file open after loading it.
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System)) {
        EXPECT_NE(fd.symLinkTarget(), target) << "descriptor " << fd.fileName().toStdString();
    }
    // So the workspace can be wiped while the picture is on screen.
    EXPECT_TRUE(QFile::remove(redPath));
    // The picture stays on screen after its file is deleted.
    EXPECT_TRUE(box.HasPicture());
}

TEST_F(PictureBox, ControlsOverThePictureStayVisible) {
    QWidget parent;
    parent.resize(300, 200);
    box.setParent(&parent);
    box.move(0, 0);
    QLabel over(&parent);
    over.setAutoFillBackground(true);
    QPalette pal = over.palette();
    pal.setColor(QPalette::Window, Qt::blue);
    over.setPalette(pal);
    over.setGeometry(100, 80, 50, 20);
    // The blue label is raised above the box. Showing a picture must leave the label visible at
    // (120, 90) while the box shows red elsewhere.
    over.raise();
    box.ShowPreview(redPath, PreviewState::Picture);
    const QImage image = Grab(parent);
    EXPECT_EQ(image.pixel(120, 90), QColor(Qt::blue).rgb());
    EXPECT_EQ(image.pixel(20, 20), QColor(Qt::red).rgb());
    // The box is a fixture member and parent is a local. Qt deletes a widget's children with it,
    // so leaving the box parented would destroy it twice.
    box.setParent(nullptr);
}

TEST_F(PictureBox, PreviewFromAWorkerThread) {
    // qWaitFor turns the main event loop while waiting, so work the box hands back to its own
    // thread can run before the checks.
    QThread* worker = QThread::create([this] { box.ShowPreview(redPath, PreviewState::Picture); });
    worker->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker->isFinished(); }));
    // Deleted only once finished, since deleting a running QThread is an error.
    delete worker;
    EXPECT_TRUE(box.HasPicture());
    EXPECT_EQ(Grab(box).pixel(10, 10), QColor(Qt::red).rgb());
}

}  // namespace
}  // namespace qff
