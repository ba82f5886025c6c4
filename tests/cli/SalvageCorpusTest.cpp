// Salvage of genuine formula documents. LibreOffice turns the MathML files of corpus/
// into formula packages; their members are packed again by other ZIP writers (Info-ZIP
// zip, 7-Zip, bsdtar, and Python's zipfile streaming to a pipe with deflated folder
// entries); each package is damaged in the ways real files get damaged; quillmark-fix
// repairs them all in one run; LibreOffice then opens every rebuilt package and the
// original, and exports each formula as MathML. Every rebuilt package must open, every
// formula whose content.xml bytes survived the damage must come back exactly as the
// original's, and a formula cut off mid-way must show the leading part of the
// original's tokens.

#include <gtest/gtest.h>

#include <iostream>

#include "PackageFixture.h"
#include "RunFix.h"
#include "support/FormulaTokens.h"

namespace qff::test {
namespace {

namespace fs = std::filesystem;

std::uint32_t Get16(const std::string& s, std::size_t at) {
    return static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint8_t>(s[at + 1]) << 8);
}
std::uint32_t Get32(const std::string& s, std::size_t at) {
    return Get16(s, at) | (Get16(s, at + 2) << 16);
}
void Set32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

// Where a member lies in a package, from its central directory: the local header's
// offset and the end of its data (and of its data descriptor, when it has one).
struct Span {
    std::size_t header = 0;
    std::size_t dataStart = 0;
    std::size_t dataEnd = 0;
    std::size_t end = 0;
};

std::map<std::string, Span> Spans(const std::string& zip) {
    std::vector<ReadBackMember> members;
    std::string error;
    EXPECT_TRUE(ReadBackPackage(ToBytes(zip), members, error)) << error;
    std::map<std::string, Span> spans;
    for (const ReadBackMember& m : members) {
        spans[m.name] = {m.header, m.dataStart, m.dataEnd, m.end};
    }
    return spans;
}

std::string Noise(std::size_t n, std::uint32_t seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 23);
    }
    return s;
}

// One damaged package: its bytes, whether content.xml's data came through untouched,
// and whether only its start did (the formula then comes back in part).
struct Damaged {
    std::string bytes;
    bool contentSurvived = false;
    bool contentCut = false;
};

// The original's members written as files below folder, folders included.
void Unpack(const fs::path& original, const fs::path& folder) {
    const std::map<std::string, std::string> members =
        ReadPackage(original).value_or(std::map<std::string, std::string>{});
    for (const auto& [name, data] : members) {
        if (!name.empty() && name.back() == '/') {
            fs::create_directories(folder / name);
            continue;
        }
        fs::create_directories((folder / name).parent_path());
        WriteFile(folder / name, data);
    }
}

// The original packed again by another writer.
std::string Repack(const fs::path& original, const std::string& writer, const fs::path& work) {
    const fs::path folder = work / ("unpacked-" + writer);
    const fs::path out = work / ("repacked-" + writer + ".odf");
    fs::remove_all(folder);
    fs::remove(out);
    Unpack(original, folder);
    const std::string in = "cd " + ShellQuote(folder.string()) + " && ";
    const std::string target = ShellQuote(out.string());
    std::string command;
    if (writer == "zip") {
        command = in + "zip -q -X -0 " + target + " mimetype && zip -q -X -r " + target +
                  " . -x mimetype";
    } else if (writer == "7z") {
        command = in + "7z a -tzip -bd " + target + " mimetype >/dev/null && 7z a -tzip -bd " +
                  target + " . '-x!mimetype' >/dev/null";
    } else if (writer == "bsdtar") {
        command =
            in + "bsdtar --format zip -cf " + target + " mimetype $(ls -A | grep -vx mimetype)";
    } else if (writer == "python") {
        // Writing to a pipe: nothing can be sought back, so every member has a data
        // descriptor, and folders are written as deflated entries.
        const fs::path script = work / "stream.py";
        WriteFile(script,
                  "import os, sys, zipfile\n"
                  "root = sys.argv[1]\n"
                  "with zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                  "    z.write(os.path.join(root, 'mimetype'), 'mimetype', zipfile.ZIP_STORED)\n"
                  "    for top, dirs, files in os.walk(root):\n"
                  "        dirs.sort()\n"
                  "        rel = os.path.relpath(top, root)\n"
                  "        if rel != '.':\n"
                  "            info = zipfile.ZipInfo(rel + '/')\n"
                  "            info.compress_type = zipfile.ZIP_DEFLATED\n"
                  "            z.writestr(info, b'')\n"
                  "        for f in sorted(files):\n"
                  "            name = os.path.normpath(os.path.join(rel, f))\n"
                  "            if name != 'mimetype':\n"
                  "                kind = zipfile.ZIP_STORED if f.endswith('.png') else "
                  "zipfile.ZIP_DEFLATED\n"
                  "                z.write(os.path.join(top, f), name, kind)\n");
        command = "python3 " + ShellQuote(script.string()) + " " + ShellQuote(folder.string()) +
                  " | cat > " + target;
    }
    EXPECT_EQ(RunShell("(" + command + ") >/dev/null 2>&1"), 0) << writer;
    return ReadFile(out);
}

// Applies damage `kind` to base, the bytes of a genuine package.
Damaged Damage(const std::string& base, const std::string& kind) {
    const auto spans = Spans(base);
    const Span content = spans.at("content.xml");
    std::string bytes = base;
    std::size_t shift = 0;
    const std::size_t central = base.find("PK\1\2");
    if (kind == "cut-90" || kind == "cut-60" || kind == "cut-30" || kind == "cut-15" ||
        kind == "streaming-cut-70") {
        const int percent = std::stoi(kind.substr(kind.rfind('-') + 1));
        bytes.resize(base.size() * percent / 100);
    } else if (kind == "central-directory-lost") {
        bytes = CutCentralDirectory(base);
    } else if (kind == "central-directory-garbled") {
        const std::string noise = Noise(base.size() - central, 7);
        bytes.replace(central, noise.size(), noise);
    } else if (kind == "junk-before-first-header") {
        bytes = Noise(1024, 11) + base;
        shift = 1024;
    } else if (kind == "junk-3") {
        bytes = Noise(3, 19) + base;
        shift = 3;
    } else if (kind == "burst-in-content") {
        bytes.replace((content.dataStart + content.dataEnd) / 2 - 8, 16, Noise(16, 13));
    } else if (kind == "burst-after-code-tables") {
        // Sixteen bytes just past the code tables of the stream, over the opening of the
        // document: the rest decodes past them, and the CRC proves the body whole.
        for (std::size_t k = 0; k < 16 && content.dataStart + 96 <= content.dataEnd; ++k) {
            bytes[content.dataStart + 80 + k] ^= static_cast<char>(0x5A + k * 7);
        }
    } else if (kind == "byte-overwritten-in-content") {
        // One byte in the middle of the stream changed in five bits: put back by trying
        // every value of every byte against the CRC.
        bytes[(content.dataStart + content.dataEnd) / 2] ^= static_cast<char>(0xB5);
    } else if (kind == "content-cut-inside") {
        bytes.resize(content.dataStart + (content.dataEnd - content.dataStart) * 80 / 100);
    } else if (kind == "burst-after-content") {
        const Span settings = spans.at("settings.xml");
        bytes.replace((settings.dataStart + settings.end) / 2 - 100, 200, Noise(200, 17));
    } else if (kind == "content-size-lies") {
        Set32(bytes, content.header + 22, Get32(bytes, content.header + 22) + 5000);
    } else if (kind == "content-true-compressed-size") {
        Set32(bytes, content.header + 18,
              static_cast<std::uint32_t>(content.dataEnd - content.dataStart));
    } else if (kind == "content-size-past-end") {
        Set32(bytes, content.header + 18, 0xFFFFFF00);
    } else if (kind == "last-member-size-lies") {
        std::size_t last = 0;
        for (const auto& [name, span] : spans) {
            last = std::max(last, span.header);
        }
        Set32(bytes, last + 18, 0x00FFFFFF);
    }
    Damaged d;
    d.bytes = bytes;
    // The data (and descriptor) of content.xml, whatever its header says now.
    const std::size_t length = content.end - content.dataStart;
    d.contentSurvived =
        bytes.size() >= content.end + shift &&
        bytes.compare(content.dataStart + shift, length, base, content.dataStart, length) == 0;
    d.contentCut = kind == "content-cut-inside" || kind == "burst-in-content" ||
                   kind == "burst-after-code-tables" || kind == "byte-overwritten-in-content";
    return d;
}

const char* const kDamages[] = {
    "cut-90",
    "cut-60",
    "cut-30",
    "cut-15",
    "central-directory-lost",
    "central-directory-garbled",
    "junk-before-first-header",
    "burst-in-content",
    "burst-after-code-tables",
    "byte-overwritten-in-content",
    "burst-after-content",
    "content-size-lies",
    "last-member-size-lies",
    "streaming",
    "streaming-cut-70",
    "junk-3",
    "content-cut-inside",
    "content-true-compressed-size",
    "content-size-past-end",
};

// Other writers' packages, and what is done to them.
const char* const kWriters[] = {"zip", "7z", "bsdtar", "python"};
const char* const kWriterDamages[] = {
    "central-directory-lost",
    "cut-60",
    "junk-3",
    "junk-before-first-header",
    "content-size-past-end",
    "content-cut-inside",
};

// Converts files with LibreOffice in a private profile, giving up after a while.
void Convert(const TempDir& dir, const std::string& format, const fs::path& outDir,
             const std::vector<fs::path>& files) {
    std::string command =
        "timeout 300 soffice --headless --norestore -env:UserInstallation=file://" +
        (dir.path() / "profile").string() + " --convert-to " + format + " --outdir " +
        ShellQuote(outDir.string());
    for (const fs::path& file : files) {
        command += " " + ShellQuote(file.string());
    }
    command += " >" + ShellQuote((dir.path() / "soffice.log").string()) + " 2>&1";
    ASSERT_EQ(RunShell(command), 0) << ReadFile(dir.path() / "soffice.log");
}

TEST(SalvageCorpus, EveryRebuiltPackageOpensAndSurvivingFormulasComeBackUnchanged) {
    TempDir dir;
    for (const char* sub : {"mml", "orig", "damaged", "out", "back", "tmp"}) {
        fs::create_directory(dir.path() / sub);
    }
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(QFF_CORPUS_DIR)) {
        sources.push_back(entry.path());
    }
    std::sort(sources.begin(), sources.end());
    ASSERT_FALSE(sources.empty());
    Convert(dir, "odf", dir.path() / "orig", sources);

    std::vector<fs::path> originals;
    std::vector<std::string> damagedFiles;
    struct Expected {
        std::string original;
        bool survived = false;
        bool cut = false;
    };
    std::map<std::string, Expected> expected;  // rebuilt name -> what it must show
    const auto add = [&](const std::string& stem, const std::string& label, const Damaged& d) {
        const std::string name = stem + "-" + label + ".odf";
        const fs::path path = dir.path() / "damaged" / name;
        WriteFile(path, d.bytes);
        damagedFiles.push_back(path.string());
        expected["MENDED_" + stem + "-" + label] = {stem, d.contentSurvived, d.contentCut};
    };
    for (const fs::path& source : sources) {
        const std::string stem = source.stem().string();
        const fs::path original = dir.path() / "orig" / (stem + ".odf");
        ASSERT_TRUE(fs::exists(original)) << original;
        originals.push_back(original);
        for (const std::string kind : kDamages) {
            std::string base = ReadFile(original);
            if (kind.rfind("streaming", 0) == 0) {
                const auto read = ReadPackage(original);
                std::vector<Member> members;
                for (const auto& [name, data] : read.value()) {
                    // The type of the package first, as writers put it.
                    members.insert(name == "mimetype" ? members.begin() : members.end(),
                                   TextMember(name, data));
                }
                base = BuildStreamingPackage(members);
            }
            add(stem, kind, Damage(base, kind));
        }
        for (const std::string writer : kWriters) {
            const std::string base = Repack(original, writer, dir.path() / "tmp");
            const fs::path repacked = dir.path() / "tmp" / ("repacked-" + writer + ".odf");
            ASSERT_EQ(RunShell("unzip -tqq " + ShellQuote(repacked.string()) + " >/dev/null"), 0)
                << writer << " wrote a package that does not test sound";
            add(stem, writer, Damaged{base, true, false});
            for (const std::string kind : kWriterDamages) {
                add(stem, writer + "-" + kind, Damage(base, kind));
            }
        }
    }

    std::vector<std::string> args = {"--out", (dir.path() / "out").string()};
    args.insert(args.end(), damagedFiles.begin(), damagedFiles.end());
    const FixRun run = RunFix(args, dir.path() / "tmp");
    EXPECT_EQ(run.status, 0) << run.err;

    std::vector<fs::path> toOpen = originals;
    for (const auto& [rebuilt, info] : expected) {
        toOpen.push_back(dir.path() / "out" / (rebuilt + ".odf"));
    }
    Convert(dir, "mml", dir.path() / "back", toOpen);

    int opened = 0;
    int survived = 0;
    int unchanged = 0;
    int cut = 0;
    int partial = 0;
    int whole = 0;
    for (const auto& [rebuilt, info] : expected) {
        const fs::path formula = dir.path() / "back" / (rebuilt + ".mml");
        const bool open = fs::exists(formula) && fs::file_size(formula) > 0;
        EXPECT_TRUE(open) << rebuilt << " did not open";
        opened += open;
        const std::string back = open ? ReadFile(formula) : std::string();
        const std::string want = ReadFile(dir.path() / "back" / (info.original + ".mml"));
        EXPECT_FALSE(want.empty()) << info.original;
        if (info.survived) {
            ++survived;
            EXPECT_EQ(back, want) << rebuilt;
            unchanged += back == want;
        } else if (info.cut) {
            // The tokens written into the rebuilt body: a leading part of the original's,
            // in its order, every one whole (an opening fence the cut left without its
            // partner is dropped), and no annotation unless it is the original's.
            ++cut;
            const auto rebuiltMembers = ReadPackage(dir.path() / "out" / (rebuilt + ".odf"));
            const auto originalMembers =
                ReadPackage(dir.path() / "orig" / (info.original + ".odf"));
            ASSERT_TRUE(rebuiltMembers && originalMembers) << rebuilt;
            const std::string body = rebuiltMembers->at("content.xml");
            const std::string source = originalMembers->at("content.xml");
            const std::vector<std::string> got = TokenTexts(body);
            const std::vector<std::string> all = TokenTexts(source);
            const bool leading = TokensInOrder(got, all);
            EXPECT_TRUE(leading) << rebuilt << ": " << ::testing::PrintToString(got) << " of "
                                 << ::testing::PrintToString(all);
            if (body.find("<annotation") != std::string::npos ||
                body.find(":annotation") != std::string::npos) {
                EXPECT_EQ(body, source) << rebuilt << " kept an annotation of a damaged body";
            }
            // Cut at four fifths of its data, a formula keeps more than nothing; a burst in
            // the middle of a small one may leave too little, and the default stands.
            const bool mustShow = rebuilt.find("content-cut-inside") != std::string::npos;
            EXPECT_TRUE(!got.empty() || !mustShow)
                << rebuilt << " came back without any of its formula";
            if (rebuilt.find("byte-overwritten-in-content") != std::string::npos) {
                EXPECT_EQ(body, source) << rebuilt << ": one overwritten byte is put back";
            }
            partial += leading && !got.empty() && body != source;
            whole += body == source;
        }
    }
    // Damage inside content.xml leaves an honest part of some formulas: the test would
    // prove nothing if every one of them came back whole or as the default.
    EXPECT_GT(partial, 0);
    // A burst just past the code tables is decoded past, an overwritten byte is put
    // back: those formulas come back whole.
    EXPECT_GT(whole, 0);
    std::cout << "salvage corpus: " << expected.size() << " damaged packages from "
              << originals.size() << " documents; " << opened << " opened; " << survived
              << " kept content.xml, " << unchanged << " of those came back unchanged; " << cut
              << " cut inside content.xml, " << partial << " of those show its leading part and "
              << whole << " come back whole\n";
}

}  // namespace
}  // namespace qff::test
