/*
 * Makes and caches the engine benchmarks' inputs under one folder: markup-like text, large damaged
 * packages of random, zero or repeated bytes with small deflated members planted at even
 * intervals, and an unpacked formula package of a chosen total size. Each generator draws from a
 * xorshift sequence with a fixed seed, so the same arguments give the same bytes in every run, and
 * a result already on disk is reused instead of rebuilt.
 */
#include "BenchFiles.h"

#include <cstdlib>
#include <fstream>
#include <vector>

#include "support/Zip.h"

namespace qff::bench {

namespace {

// One xorshift64 step: the state changes in place and its new value is returned; a state of 0
// would stay 0 forever.
std::uint64_t Next(std::uint64_t& x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

// One local header with its raw deflate data, as the damaged file holds it.
std::string Member(const std::string& name, const std::string& text) {
    test::ZipBuilder zip;
    zip.Add(test::TextMember(name, text));
    return zip.Text();
}

}  // namespace

std::filesystem::path BenchFolder() {
    // An unset or empty QFF_BENCH_DIR falls back to the system's temporary folder; the folder is
    // made when missing, so callers can write into it at once.
    const char* dir = std::getenv("QFF_BENCH_DIR");
    std::filesystem::path folder = (dir != nullptr && *dir != '\0')
                                       ? std::filesystem::path(dir)
                                       : std::filesystem::temp_directory_path();
    folder /= "qff-engine-bench";
    std::filesystem::create_directories(folder);
    return folder;
}

std::string XmlLikeText(std::size_t size, std::uint64_t seed) {
    static const char* const kWords[] = {"math:mi",     "math:mo",    "math:mn",
                                         "math:mrow",   "style:name", "office:value",
                                         "config:item", "draw:frame", "svg:width"};
    std::uint64_t x = seed * 2654435761u + 1;
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Whole elements are appended until size is reached, then the text is cut to exactly size
    // bytes, so it usually ends inside an element.
    while (text.size() < size) {
        const char* word = kWords[Next(x) % 9];
        text += "<";
        text += word;
        text += " value=\"" + std::to_string(Next(x) % 100000) + "\">";
        text += std::to_string(Next(x) % 1000);
        text += "</";
        text += word;
        text += ">\n";
    }
    text.resize(size);
    return text;
}

std::filesystem::path DamagedFile(Filler filler, std::uint64_t size, int members) {
    static const char* const kNames[] = {"random", "zeros", "letter-p"};
    const auto path = BenchFolder() / (std::string("damaged-") + kNames[static_cast<int>(filler)] +
                                       "-" + std::to_string(size) + ".odf");
    // The member count is not part of the name, so an existing file of this filler and size is
    // reused whatever count it was made with.
    if (std::filesystem::exists(path) && std::filesystem::file_size(path) == size) {
        return path;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    // Members are planned at gap, 2·gap, … members·gap, leaving the last gap empty; for 512 MiB
    // and 3000 members, gap is 536870912 / 3001 = 178897 bytes.
    const std::uint64_t gap = size / static_cast<std::uint64_t>(members + 1);
    std::uint64_t written = 0;
    std::uint64_t nextMember = gap;
    int made = 0;
    while (written < size) {
        for (auto& word : block) {
            word = filler == Filler::kRandom  ? Next(x)
                   : filler == Filler::kZeros ? 0
                                              : 0x5050505050505050ull;
        }
        std::string chunk(reinterpret_cast<const char*>(block.data()), block.size() * 8);
        // Members land at their planned offsets; one that would cross the chunk's end
        // waits for the next chunk.
        std::size_t at = 0;
        while (made < members && nextMember < written + chunk.size()) {
            const std::string m =
                Member("Pictures/" + std::to_string(made) + ".xml",
                       XmlLikeText(2000 + (Next(x) % 6000), static_cast<std::uint64_t>(made)));
            // A member postponed from the chunk before is already behind written and goes to this
            // chunk's start; taking the larger of at and planned keeps two members in one chunk
            // from overlapping.
            const std::size_t planned = nextMember >= written ? nextMember - written : 0;
            const std::size_t offset = std::max<std::size_t>(at, planned);
            if (offset + m.size() > chunk.size()) {
                break;
            }
            chunk.replace(offset, m.size(), m);
            at = offset + m.size();
            ++made;
            nextMember += gap;
        }
        // The final chunk is cut so the file is exactly size bytes long.
        const std::uint64_t take = std::min<std::uint64_t>(chunk.size(), size - written);
        out.write(chunk.data(), static_cast<std::streamsize>(take));
        written += take;
    }
    return path;
}

std::filesystem::path RealisticFolder(std::uint64_t totalBytes) {
    const auto folder = BenchFolder() / ("realistic-" + std::to_string(totalBytes));
    // The folder counts as built once content.xml exists; nothing else in it is checked.
    if (std::filesystem::exists(folder / "content.xml")) {
        return folder;
    }
    std::filesystem::create_directories(folder / "Pictures");
    std::filesystem::create_directories(folder / "META-INF");
    std::uint64_t made = 0;
    std::uint64_t x = 12345;
    auto write = [&](const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
        made += bytes.size();
    };
    write(folder / "mimetype", "application/vnd.oasis.opendocument.formula");
    write(folder / "content.xml", XmlLikeText(totalBytes / 4, 1));
    write(folder / "settings.xml", XmlLikeText(8000, 2));
    write(folder / "META-INF" / "manifest.xml", XmlLikeText(1000, 3));
    // Files are added until the running total, including the four fixed files, reaches totalBytes,
    // so it can overshoot by up to one file.
    for (int i = 0; made < totalBytes; ++i) {
        if (i % 4 == 3) {
            // Pictures are already compressed: random bytes stand in for them.
            std::string picture(50000 + Next(x) % 200000, '\0');
            for (char& c : picture) {
                c = static_cast<char>(Next(x));
            }
            write(folder / "Pictures" / ("image" + std::to_string(i) + ".png"), picture);
        } else {
            write(folder / "Pictures" / ("part" + std::to_string(i) + ".xml"),
                  XmlLikeText(10000 + Next(x) % 100000, static_cast<std::uint64_t>(i) + 10));
        }
    }
    return folder;
}

}  // namespace qff::bench
