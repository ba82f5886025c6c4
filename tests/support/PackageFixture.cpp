/*
 * Builds the member list of a minimal formula package. Its content.xml annotation carries the
 * given text, and on request a thumbnail and a picture are added. Callers such as JobScenario zip
 * these members into a package on disk.
 */
#include "PackageFixture.h"

namespace qff::test {

std::vector<Member> FormulaMembers(const std::string& formula, bool pictures) {
    std::string content =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><semantics>"
        "<mrow><mi>x</mi><mo>=</mo><mn>1</mn></mrow>"
        "<annotation encoding=\"StarMath 5.0\">" +
        formula + "</annotation></semantics></math>\n";
    // Order matters: content.xml is member 1, which the FlippedBit scenario damages by index.
    std::vector<Member> members = {
        TextMember("mimetype", "application/vnd.oasis.opendocument.formula", false),
        TextMember("content.xml", content),
        TextMember("META-INF/manifest.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
                   "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                   "<manifest:file-entry manifest:full-path=\"/\" "
                   "manifest:media-type=\"application/vnd.oasis.opendocument.formula\"/>"
                   "</manifest:manifest>\n"),
    };
    if (pictures) {
        // Both media texts embed the formula, so each package's media bytes differ.
        members.push_back(
            TextMember("Thumbnails/thumbnail.png", "\x89PNG thumbnail of " + formula));
        members.push_back(TextMember("Pictures/diagram.JPG", "JPEG bytes of " + formula, false));
    }
    return members;
}

}  // namespace qff::test
