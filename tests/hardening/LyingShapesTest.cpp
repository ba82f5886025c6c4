// The bad input of salvaging: sizes that lie in every way, deflate streams that never
// end or end at once, descriptors that contradict their stream, folder entries with
// huge sizes, and formula bodies cut inside every kind of markup. None may crash, hang,
// write outside the workspace, or leave a content.xml that is neither well-formed nor
// the built-in default; the rebuilt package must read back.
#include <gtest/gtest.h>

#include <functional>

#include "HostileRoad.h"
#include "engine/EnsureContentXml.h"

namespace qff::test {
namespace {

namespace fs = std::filesystem;

// A formula body with a comment, a CDATA section and an entity after its first tokens.
const std::string kBody =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><semantics><mrow>"
    "<mi>x</mi><mo stretchy=\"false\">=</mo><mn>42</mn><!-- the answer --><mtext><![CDATA[a<b]]>"
    "</mtext><mo>&lt;</mo><mi mathvariant=\"italic\">abc</mi></mrow><annotation "
    "encoding=\"StarMath 5.0\">x = 42 \"a&lt;b\" &lt; abc</annotation></semantics></math>";

// The body stored (not deflated) and cut by the end of the file right after `marker`
// (searched from the end of the first tokens), plus `extra` bytes.
Bytes StoredBodyCutAfter(const std::string& marker, std::size_t extra) {
    ZipBuilder zip;
    zip.Add(TextMember("content.xml", kBody, false));
    const std::size_t at = kBody.find(marker) + marker.size() + extra;
    zip.TruncateTo(zip.DataOffset(0) + at);
    return zip.Data();
}

struct Shape {
    const char* label;
    std::function<Bytes()> make;
};

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"EverySizeFieldAllOnes",
         [] {
             ZipBuilder zip;
             for (const Member& base :
                  {TextMember("content.xml", kBody), TextMember("styles.xml", "<s/>"),
                   TextMember("Pictures/a.png", "png", false), TextMember("META-INF/", "")}) {
                 Member m = base;
                 m.compressedSize = 0xFFFFFFFF;
                 m.uncompressedSize = 0xFFFFFFFF;
                 zip.Add(m);
             }
             return zip.Data();
         }},
        {"StreamThatNeverEndsBeforeTheEndOfTheFile",
         [] {
             ZipBuilder zip;
             Member m = TextMember("content.xml", "");
             m.compressedSize = 0;
             m.uncompressedSize = 5000;
             zip.Add(m);
             // A stored block that promises 65535 bytes; the file ends long before.
             zip.Raw(Bytes{0x00, 0xFF, 0xFF, 0x00, 0x00});
             zip.Junk(3000, 'x');
             return zip.Data();
         }},
        {"StreamThatEndsAfterOneByte",
         [] {
             ZipBuilder zip;
             Member m = TextMember("content.xml", "");
             m.compressedSize = 0;
             m.uncompressedSize = 900;
             zip.Add(m);
             zip.Raw(Bytes{0x03, 0x00});  // a final empty block
             zip.Junk(50, 0x11);
             zip.Add(TextMember("styles.xml", "<found/>"));
             return zip.Data();
         }},
        {"DescriptorSizesDisagreeWithTheStream",
         [] {
             ZipBuilder zip;
             Member m = TextMember("content.xml", kBody);
             m.descriptor = true;
             m.compressedSize = 5;
             m.uncompressedSize = 0x00FFFFFF;
             zip.Add(m);
             zip.Add(TextMember("styles.xml", "<after/>"));
             return zip.Data();
         }},
        {"FolderEntryWithAHugeSize",
         [] {
             ZipBuilder zip;
             Member folder = TextMember("META-INF/", "");
             folder.compressedSize = 0xFFFFFFF0;
             zip.Add(folder);
             zip.Add(TextMember("META-INF/manifest.xml", "<manifest:manifest/>"));
             return zip.Data();
         }},
        {"BodyCutAfterItsFirstByte", [] { return StoredBodyCutAfter("<", 0); }},
        {"BodyCutInsideTheDeclaration", [] { return StoredBodyCutAfter("<?xml ver", 0); }},
        {"BodyCutInsideATagName", [] { return StoredBodyCutAfter("</mn><!-- the answer -->", 3); }},
        {"BodyCutInsideAnAttributeValue", [] { return StoredBodyCutAfter("mathvariant=\"it", 0); }},
        {"BodyCutInsideAnEntity", [] { return StoredBodyCutAfter("<mo>&l", 0); }},
        {"BodyCutInsideCData", [] { return StoredBodyCutAfter("<![CDATA[a<", 0); }},
        {"BodyCutInsideAComment", [] { return StoredBodyCutAfter("<!-- the", 0); }},
        {"BodyThatIsNotXml",
         [] {
             ZipBuilder zip;
             Member m = TextMember("content.xml", std::string(5000, '\x01') + "<mi>x</mi>", false);
             zip.Add(m);
             zip.TruncateTo(zip.Size() - 100);
             return zip.Data();
         }},
    };
    return shapes;
}

class LyingShapes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LyingShapes, EndWithASoundPackageAndAWellFormedOrDefaultBody) {
    const Shape& shape = Shapes()[GetParam()];
    HostileRoad road;
    road.Repair(shape.make());
    EXPECT_TRUE(road.Strays().empty()) << road.Strays().front();
    const auto files = road.FolderFiles();
    ASSERT_EQ(files.count("content.xml"), 1u);
    EXPECT_EQ(files.count("mimetype"), 1u);
    const std::string body = files.at("content.xml");
    if (body != DefaultContentXml()) {
        const fs::path copy = road.Temp() / "body.xml";
        WriteFile(copy, body);
        std::string why;
        EXPECT_EQ(RunCommand("python3 -c 'import sys, xml.dom.minidom; "
                             "xml.dom.minidom.parse(sys.argv[1])' '" +
                                 copy.string() + "'",
                             &why),
                  0)
            << body << "\n"
            << why;
    }
    ASSERT_TRUE(road.Save());
    EXPECT_EQ(road.SavedMembers().size(), files.size());
}

INSTANTIATE_TEST_SUITE_P(Shapes, LyingShapes, ::testing::Range<std::size_t>(0, Shapes().size()),
                         [](const auto& test) { return std::string(Shapes()[test.param].label); });

// What the shapes above must keep, beyond being sound.
TEST(LyingShapesKeep, WhatSurvivedOfEachShape) {
    {
        HostileRoad road;
        road.Repair(Shapes()[0].make());
        const auto files = road.FolderFiles();
        EXPECT_EQ(files.at("content.xml"), kBody) << "a whole body whatever its sizes say";
        EXPECT_EQ(files.at("styles.xml"), "<s/>");
        EXPECT_TRUE(fs::is_directory(road.Folder() / "META-INF"));
    }
    {
        HostileRoad road;
        road.Repair(Shapes()[2].make());
        EXPECT_EQ(road.FolderFiles().at("styles.xml"), "<found/>");
    }
    for (const char* cut :
         {"BodyCutInsideATagName", "BodyCutInsideAnAttributeValue", "BodyCutInsideAnEntity",
          "BodyCutInsideCData", "BodyCutInsideAComment"}) {
        SCOPED_TRACE(cut);
        for (const Shape& shape : Shapes()) {
            if (std::string(shape.label) == cut) {
                HostileRoad road;
                road.Repair(shape.make());
                const std::string body = road.FolderFiles().at("content.xml");
                EXPECT_EQ(body.rfind(kBody.substr(0, kBody.find("<mn>42</mn>") + 11), 0), 0u)
                    << body;
            }
        }
    }
}

}  // namespace
}  // namespace qff::test
