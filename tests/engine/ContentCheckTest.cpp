/*
 * Tests the two checks that make an extracted formula folder usable. The content body is replaced
 * by a fixed default when it is missing or shorter than that default. The manifest is rebuilt from
 * the folder's files when it is missing or not a complete XML document. Each case works in a fresh
 * temporary folder and reads the files back for a byte-for-byte comparison. FilesBelow shows that
 * no extra file is left behind.
 */
#include <gtest/gtest.h>

#include "engine/EnsureContentXml.h"
#include "engine/EnsureManifest.h"
#include "engine/Latin1.h"
#include "engine/Utf8.h"
#include "support/RecordingHost.h"
#include "support/TestFiles.h"

namespace qff::test {
namespace {

// The default is 191 bytes: a 39-byte declaration with its newline, a 92-byte doctype, and a
// 60-byte empty MathML root from offset 131 to the end (39 + 92 = 131, 131 + 60 = 191).
TEST(DefaultContentXml, IsTheEmptyFormulaDocument) {
    const std::string_view text = DefaultContentXml();
    ASSERT_EQ(text.size(), 191u);
    EXPECT_EQ(text.substr(0, 39), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    EXPECT_EQ(text.substr(39, 92),
              "<!DOCTYPE math:math PUBLIC \"-//OpenOffice.org//DTD Modified W3C MathML 1.01//EN\" "
              "\"math.dtd\">");
    EXPECT_EQ(text.substr(131), "<math:math xmlns:math=\"http://www.w3.org/1998/Math/MathML\"/>");
}

// The content is never looked at. A 190-byte body is replaced and a 191-byte one is kept, even
// 5000 control bytes. Every case runs both with and without a trailing slash on the folder path.
TEST(EnsureContentXml, OnlyTheSizeDecides) {
    struct Case {
        std::string label;
        std::optional<std::string> before;  // nullopt: no content.xml at all
        bool replaced;
    };
    const Case cases[] = {
        {"missing", std::nullopt, true},
        {"empty", "", true},
        {"190 bytes", std::string(190, 'x'), true},
        {"191 bytes", std::string(191, 'y'), false},
        {"large garbage", std::string(5000, '\x01'), false},
    };
    for (const bool trailingSlash : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            TempDir dir;
            if (c.before) {
                WriteFile(dir / "content.xml", *c.before);
            }
            // Appending an empty path element gives the same folder with a trailing separator.
            const std::filesystem::path folder = trailingSlash ? dir.path() / "" : dir.path();
            EXPECT_TRUE(EnsureContentXml(folder));
            const std::string after = ReadFile(dir / "content.xml");
            if (c.replaced) {
                EXPECT_EQ(after, DefaultContentXml());
            } else {
                EXPECT_EQ(after, *c.before);
            }
            // Only content.xml remains, so a replacement leaves no temporary file beside it.
            EXPECT_EQ(FilesBelow(dir.path()), std::vector<std::string>{"content.xml"});
        }
    }
}

// A directory named content.xml makes the check fail. In the second folder a link points to a
// 4000-byte file, which would pass the size test if followed. Instead, the link is replaced by a
// regular file holding the default text, and its target keeps all 4000 bytes.
TEST(EnsureContentXml, FolderInTheWayFailsAndALinkIsReplacedNotFollowed) {
    TempDir dir;
    std::filesystem::create_directories(dir / "ws" / "content.xml");
    EXPECT_FALSE(EnsureContentXml(dir / "ws"));

    std::filesystem::create_directories(dir / "ws2");
    WriteFile(dir / "big.xml", std::string(4000, 'b'));
    std::filesystem::create_symlink(dir / "big.xml", dir / "ws2" / "content.xml");
    EXPECT_TRUE(EnsureContentXml(dir / "ws2"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "ws2" / "content.xml"));
    EXPECT_EQ(ReadFile(dir / "ws2" / "content.xml"), DefaultContentXml());
    EXPECT_EQ(ReadFile(dir / "big.xml"), std::string(4000, 'b'));
}

// A full manifest with version attributes. It serves as a complete case, and cut short it serves
// as an incomplete one.
const std::string kCompleteManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
    "manifest:version=\"1.3\">\n"
    " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.formula\"/>\n"
    " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
    "</manifest:manifest>\n";

// Completeness means a whole document whose root is a manifest element, with any prefix or none.
// Cut-off, empty or blank text fails, as do a mismatched closing tag and a root of another name.
TEST(IsCompleteManifest, RecognisesWholeDocumentsOnly) {
    const std::pair<std::string, bool> cases[] = {
        {kCompleteManifest, true},
        {kCompleteManifest.substr(0, kCompleteManifest.size() - 5), false},
        {kCompleteManifest.substr(0, 120), false},
        {"", false},
        {"   \n", false},
        {"<?xml version=\"1.0\"?><!-- c --><m:manifest xmlns:m=\"x\"></m:manifest>", true},
        {"<manifest xmlns=\"urn:x\"/>", true},
        {"<manifest:manifest xmlns:manifest=\"x\"></manifest:other>", false},
        {"<office:document-content></office:document-content>", false},
        {"<?xml version=\"1.0\"", false},
    };
    for (const auto& [text, complete] : cases) {
        EXPECT_EQ(IsCompleteManifest(text), complete) << text;
    }
}

// A folder with a mimetype, a content body, two pictures, a name stored from non-ASCII bytes, and
// a file of an unknown type.
class EnsureManifestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "Pictures");
        std::filesystem::create_directories(dir / "META-INF");
        WriteFile(dir / "mimetype", "application/vnd.oasis.opendocument.formula");
        WriteFile(dir / "content.xml", "<math/>");
        WriteFile(dir / "Pictures" / "a&b.PNG", "png");
        WriteFile(dir / "Pictures" / "photo.jpeg", "jpeg");
        // On disk as UTF-8 of the stored bytes C3 A9 read one character per byte.
        WriteFile(dir / "caf\xC3\x83\xC2\xA9.xml", "x");
        WriteFile(dir / "data.bin", "?");
    }
    TempDir dir;
    std::filesystem::path manifest = dir / "META-INF" / "manifest.xml";
};

// Each missing, empty or cut-off manifest is rebuilt to the same text. The root "/" comes first as
// a formula, then one entry per file in the order caf, content, data, Pictures. The mimetype file
// and the manifest itself are left out. Media types come from the extension regardless of case
// (".PNG" gives image/png), an unknown one gives an empty type, and "&" is escaped as "&amp;".
TEST_F(EnsureManifestTest, MissingEmptyOrCutOffIsReplacedByAMinimalOne) {
    const std::optional<std::string> cases[] = {std::nullopt, "", kCompleteManifest.substr(0, 150)};
    for (const auto& before : cases) {
        std::filesystem::remove(manifest);
        if (before) {
            WriteFile(manifest, *before);
        }
        EXPECT_TRUE(EnsureManifest(dir.path()));
        const std::string text = ReadFile(manifest);
        EXPECT_TRUE(IsCompleteManifest(text));
        EXPECT_EQ(
            text,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<manifest:manifest "
            "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">\n"
            " <manifest:file-entry manifest:full-path=\"/\" "
            "manifest:media-type=\"application/vnd.oasis.opendocument.formula\"/>\n"
            " <manifest:file-entry manifest:full-path=\"caf\xC3\xA9.xml\" "
            "manifest:media-type=\"text/xml\"/>\n"
            " <manifest:file-entry manifest:full-path=\"content.xml\" "
            "manifest:media-type=\"text/xml\"/>\n"
            " <manifest:file-entry manifest:full-path=\"data.bin\" manifest:media-type=\"\"/>\n"
            " <manifest:file-entry manifest:full-path=\"Pictures/a&amp;b.PNG\" "
            "manifest:media-type=\"image/png\"/>\n"
            " <manifest:file-entry manifest:full-path=\"Pictures/photo.jpeg\" "
            "manifest:media-type=\"image/jpeg\"/>\n"
            "</manifest:manifest>\n");
    }
}

// A complete manifest is kept byte for byte, even though it lists none of the folder's other
// files.
TEST_F(EnsureManifestTest, CompleteManifestIsLeftAlone) {
    WriteFile(manifest, kCompleteManifest);
    EXPECT_TRUE(EnsureManifest(dir.path()));
    EXPECT_EQ(ReadFile(manifest), kCompleteManifest);
}

// The manifest names the stored bytes, which office suites read as UTF-8. A stored
// name that only looks like UTF-8 (an overlong form, a surrogate, a code above
// U+10FFFF) made the whole manifest unreadable; such a file is left out of it.
TEST_F(EnsureManifestTest, OverlongOrSurrogateUtf8NamesStayOutOfTheManifest) {
    // Each name is written to disk through Latin1ToUtf8, as the fixture does for its own stored
    // name. The checks then require a valid UTF-8 manifest with none of these names' first two
    // bytes in it.
    const std::string refused[] = {"a\xE0\x80\xAF.png", "b\xED\xA0\x80.png",
                                   "c\xF4\x90\x80\x80.png", "d\xF0\x80\x80\xAF.png"};
    for (const std::string& stored : refused) {
        WriteFile(dir / Latin1ToUtf8(stored), "png");
    }
    EXPECT_TRUE(EnsureManifest(dir.path()));
    const std::string text = ReadFile(manifest);
    EXPECT_TRUE(IsCompleteManifest(text));
    EXPECT_TRUE(IsValidUtf8(text));
    EXPECT_NE(text.find("full-path=\"caf\xC3\xA9.xml\""), std::string::npos);
    for (const std::string& stored : refused) {
        EXPECT_EQ(text.find(stored.substr(0, 2)), std::string::npos) << stored;
    }
}

}  // namespace
}  // namespace qff::test
