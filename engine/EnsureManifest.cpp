/*
 * Makes sure a folder about to be packed holds a usable META-INF/manifest.xml. EnsureManifest
 * keeps the existing file when it is a regular, nonempty file no larger than kLargestManifest that
 * IsCompleteManifest accepts. Otherwise it writes one built by MinimalManifest, which walks the
 * folder with CollectFiles and gives each file an entry with a media type chosen by extension.
 * IsCompleteManifest checks only the shape of the text: a root element named manifest whose
 * closing tag, or self-closing end, ends the text.
 */
#include "engine/EnsureManifest.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "engine/AsciiText.h"
#include "engine/AtomicFile.h"
#include "engine/EnsureMimetype.h"
#include "engine/FileServices.h"
#include "engine/FolderListing.h"
#include "engine/Latin1.h"
#include "engine/Utf8.h"
#include "engine/XmlText.h"

namespace qff {

namespace {

constexpr std::string_view kManifestPath = "META-INF/manifest.xml";
// A manifest is a few kilobytes; anything far larger is not one worth keeping whole.
constexpr std::uintmax_t kLargestManifest = 16u << 20;

// The match is case-insensitive, so an extension of "PNG" gives "image/png"; an unknown extension
// gives an empty string, which leaves the entry's media-type attribute empty.
std::string_view MediaTypeOf(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {"xml", "text/xml"},       {"rdf", "application/rdf+xml"}, {"png", "image/png"},
        {"jpg", "image/jpeg"},     {"jpeg", "image/jpeg"},         {"gif", "image/gif"},
        {"bmp", "image/bmp"},      {"svg", "image/svg+xml"},       {"emf", "image/x-emf"},
        {"wmf", "image/x-wmf"},    {"tif", "image/tiff"},          {"tiff", "image/tiff"},
        {"odf", kFormulaMimetype},
    };
    const std::string_view extension = ExtensionOf(name);
    for (const auto& [known, type] : kTypes) {
        if (EqualsIgnoringAsciiCase(extension, known)) {
            return type;
        }
    }
    return "";
}

// Attribute values are written between double quotes, so a single quote is passed through
// unchanged.
std::string EscapeAttribute(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// Member names (as they will stand in the package, "/" separated) of every file below
// folder, in listing order.
void CollectFiles(const std::filesystem::path& folder, const std::string& prefix,
                  std::vector<std::string>& names) {
    // Each subfolder adds its name and "/" to the prefix, so a file in Pictures is named
    // "Pictures/" plus its own name.
    for (const FolderItem& item : ListFolder(folder)) {
        if (item.kind == FolderItem::Kind::kFolder) {
            CollectFiles(item.path, prefix + item.name + "/", names);
        } else if (item.kind == FolderItem::Kind::kFile) {
            names.push_back(prefix + item.name);
        }
    }
}

std::string MinimalManifest(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    CollectFiles(folder, "", files);
    std::ostringstream xml;
    // The package's own entry, full-path "/", carries the formula mimetype ahead of the file
    // entries.
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<manifest:manifest "
           "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">\n"
           " <manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\""
        << kFormulaMimetype << "\"/>\n";
    for (const std::string& file : files) {
        // The manifest does not list itself or the mimetype member.
        if (file == kManifestPath || file == "mimetype") {
            continue;
        }
        // The package stores the on-disk characters back as single bytes; the
        // manifest must name those bytes, which office suites read as UTF-8.
        const std::string stored = Utf8ToLatin1(file);
        // A name whose stored bytes are not valid UTF-8 gets no entry.
        if (!IsValidUtf8(stored)) {
            continue;
        }
        xml << " <manifest:file-entry manifest:full-path=\"" << EscapeAttribute(stored)
            << "\" manifest:media-type=\"" << MediaTypeOf(stored) << "\"/>\n";
    }
    xml << "</manifest:manifest>\n";
    return xml.str();
}

}  // namespace

// Only the document's shape is checked, not its entries: a truncated file lacks the closing tag
// and fails.
bool IsCompleteManifest(const std::string& text) {
    // Skip the prolog: declaration, processing instructions, comments, doctype.
    std::size_t at = 0;
    while (true) {
        at = xml::SkipSpace(text, at);
        if (const xml::SkippedMarkup skipped = xml::SkippedMarkupAt(text, at);
            !skipped.open.empty()) {
            // A markup item that never closes, or a "<!" item without '>', leaves at equal to npos
            // and fails the check.
            at = text.find(skipped.close, at);
        } else if (text.compare(at, 2, "<!") == 0) {
            at = text.find('>', at);
        } else {
            break;
        }
        if (at == std::string::npos) {
            return false;
        }
        // Moves past the '>' that ends the item, so a closing "?>" is passed as a whole.
        at = text.find('>', at) + 1;
    }
    // An empty text, or one whose first content after the prolog is not a tag, is not a manifest.
    if (at >= text.size() || text[at] != '<') {
        return false;
    }
    std::size_t nameEnd = at + 1;
    // The qualified name ends at space, '>' or '/', so "<manifest:manifest xmlns:..." gives
    // "manifest:manifest", and any prefix is accepted through LocalOf.
    while (nameEnd < text.size() && !xml::IsSpace(text[nameEnd]) && text[nameEnd] != '>' &&
           text[nameEnd] != '/') {
        ++nameEnd;
    }
    const std::string qname = text.substr(at + 1, nameEnd - at - 1);
    if (xml::LocalOf(qname) != "manifest") {
        return false;
    }
    std::size_t end = text.size();
    while (end > 0 && xml::IsSpace(text[end - 1])) {
        --end;
    }
    // The closing tag must repeat the same prefix, for example "</manifest:manifest>", and only
    // trailing white space may follow it.
    const std::string closing = "</" + qname + ">";
    if (end >= closing.size() && text.compare(end - closing.size(), closing.size(), closing) == 0) {
        return true;
    }
    // A root with no children closes itself.
    const std::size_t close = text.find('>', nameEnd);
    // "<manifest:manifest/>" passes, because the first '>' after the name is preceded by '/' and
    // is the last character before the trailing white space.
    return close != std::string::npos && close + 1 == end && text[close - 1] == '/';
}

bool EnsureManifest(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / "META-INF" / "manifest.xml";
    struct stat info {};
    // lstat does not follow links, so a link at the manifest path is not read and is replaced by
    // the written manifest.
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<std::uintmax_t>(info.st_size) <= kLargestManifest) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (IsCompleteManifest(text.str())) {
            return true;
        }
    }
    ::mkdir((folder / "META-INF").c_str(), 0755);
    // A META-INF that is a link is not written through, so the manifest cannot land outside the
    // folder.
    if (IsSymlink(folder / "META-INF")) {
        return false;
    }
    return WriteWholeFile(path, MinimalManifest(folder));
}

}  // namespace qff
