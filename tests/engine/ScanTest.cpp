#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "engine/Latin1.h"
#include "engine/ScanPackage.h"
#include "support/RecordingHost.h"
#include "support/TestFiles.h"
#include "support/Zip.h"

namespace qff::test {
namespace {

// Serves a byte vector in reads of at most `chunk` bytes.
class MemorySource : public ByteSource {
  public:
    MemorySource(const Bytes& bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}
    std::size_t ReadAt(std::uint64_t offset, std::byte* out, std::size_t count) override {
        if (offset >= bytes_.size()) {
            return 0;
        }
        const std::size_t take =
            std::min({count, chunk_, bytes_.size() - static_cast<std::size_t>(offset)});
        std::memcpy(out, bytes_.data() + offset, take);
        return take;
    }

  private:
    const Bytes& bytes_;
    std::size_t chunk_;
};

struct Row {
    std::string name;
    std::uint32_t csize;
    std::uint32_t usize;
    std::uint64_t offset;
    bool crcKnown;
    bool cutShort = false;
    std::uint32_t crc = 0;  // the CRC-32 the row carries; 0 when it is not known
    bool inside = false;    // found inside the bytes of a failing member before it
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << "{" << r.name << ", " << r.csize << ", " << r.usize << ", @" << r.offset
               << ", crc " << (r.crcKnown ? "known" : "unknown")
               << (r.cutShort ? ", cut short" : "") << ", crc " << std::hex << r.crc << std::dec
               << (r.inside ? ", inside" : "") << "}";
}

std::vector<Row> Rows(const EntryTable& table) {
    std::vector<Row> rows;
    for (const EntryRow& row : table) {
        rows.push_back({row.name, row.entry.compressedSize, row.entry.uncompressedSize,
                        row.entry.dataOffset, row.entry.crcKnown, row.entry.cutShort,
                        row.entry.crcKnown ? row.entry.crc32 : 0, row.entry.foundInside});
    }
    return rows;
}

// A fixture: the damaged bytes and the rows the scan must make of them.
struct ScanCase {
    std::string label;
    std::function<void(ZipBuilder&, std::vector<Row>&)> make;
};

// The row of member `index` as built. Its CRC is the header's, or the real one of a
// member whose header leaves it to a descriptor.
Row RowOf(ZipBuilder& zip, std::size_t index, const Member& m, bool crcKnown = true) {
    const Bytes stored = ZipBuilder::StoredBytes(m);
    std::string name = m.name;
    std::replace(name.begin(), name.end(), '/', '\\');
    const bool afterData = m.descriptor || (m.flags & 0x0008) != 0;
    const std::uint32_t crc = afterData ? Crc32(m.data) : m.crc.value_or(Crc32(m.data));
    return {name,
            static_cast<std::uint32_t>(stored.size()),
            static_cast<std::uint32_t>(m.data.size()),
            zip.DataOffset(index),
            crcKnown,
            false,
            crcKnown ? crc : 0};
}

// A header whose signature starts at `offset`, preceded by junk.
void HeaderAt(std::size_t offset, bool expectFound) {
    ZipBuilder zip;
    zip.Junk(offset, 0x50);
    const Member m = TextMember("content.xml", "<math/>", false);
    zip.Add(m);
    EntryTable table;
    std::atomic<int> running{1};
    MemorySource source(zip.Data(), zip.Size());
    ScanSource(source, zip.Size(), table, running);
    EXPECT_EQ(table.size(), expectFound ? 1u : 0u) << "header at " << offset;
}

// Text that deflates to a few hundred bytes, so that sizes can lie by tens of bytes.
std::string VariedText(std::size_t lines, unsigned seed) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        text += "<mi>x" + std::to_string((i * 7919 + seed) % 1009) + "</mi>\n";
    }
    return text;
}

// A content.xml and a styles.xml after whatever the case put first, each with its row;
// then the central directory.
void AddContentAndStyles(ZipBuilder& zip, std::vector<Row>& rows) {
    Member content = TextMember("content.xml", VariedText(100, 1));
    zip.Add(content);
    rows.push_back(RowOf(zip, 1, content));
    Member styles = TextMember("styles.xml", VariedText(100, 2));
    zip.Add(styles);
    rows.push_back(RowOf(zip, 2, styles));
    zip.Finish();
}

// A member written with flag bit 3 and zero CRC and sizes, its descriptor left to
// the case.
Member Streamed(const std::string& name, const std::string& text) {
    Member m = TextMember(name, text);
    m.flags = 0x0008;
    m.crc = 0;
    m.compressedSize = 0;
    m.uncompressedSize = 0;
    return m;
}

// The row a sound member gets, with the place of its header given (for members the
// builder did not add itself).
Row RowAt(const Member& m, std::uint64_t header, bool inside) {
    std::string name = m.name;
    std::replace(name.begin(), name.end(), '/', '\\');
    return {name,
            static_cast<std::uint32_t>(ZipBuilder::StoredBytes(m).size()),
            static_cast<std::uint32_t>(m.data.size()),
            header + 30 + m.name.size() + m.extra.size(),
            true,
            false,
            Crc32(m.data),
            inside};
}

// The offset of the n-th central directory record.
std::size_t DirectoryRecord(const Bytes& bytes, std::size_t n) {
    const std::string text = ToString(bytes);
    std::size_t at = text.find("PK\1\2");
    while (n-- > 0) {
        at = text.find("PK\1\2", at + 1);
    }
    return at;
}

void PutLe32At(Bytes& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    }
}

// Damage at the end of a member's stream and over the members after it, each case
// with the rows the scan must make: a failing member whose measured stream runs over
// a member that its own CRC proves is cut short before it, and that member is kept;
// an intact member is never cut for a header in its own data.
std::vector<ScanCase> RunOverCases() {
    return {
        {"BurstAtTheEndOfTheMemberBeforeContentKeepsContent",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             // The burst turned the end of styles.xml's stream into a stored block that
             // swallows content.xml whole and ends among bytes of nothing; the
             // descriptor of styles.xml is gone.
             ZipBuilder swallowed;
             Member content = TextMember("content.xml", VariedText(60, 7));
             content.descriptor = true;
             swallowed.Add(content);
             const std::string text = VariedText(40, 8);
             Bytes payload = ToBytes(text);
             payload.insert(payload.end(), 16, 0xE7);
             const std::size_t inner = 5 + payload.size();
             payload.insert(payload.end(), swallowed.Data().begin(), swallowed.Data().end());
             Member styles = Streamed("styles.xml", text);
             styles.written = StoredBlockStream(payload, false);
             zip.Add(styles);
             zip.Junk(7, 0x11);
             Member settings = TextMember("settings.xml", VariedText(30, 9));
             zip.Add(settings);
             rows.push_back({"styles.xml", static_cast<std::uint32_t>(inner), 0, zip.DataOffset(0),
                             false, true});
             rows.push_back(RowAt(content, zip.DataOffset(0) + inner, true));
             rows.push_back(RowOf(zip, 1, settings));
         }},
        {"FailingCrcAndARunOverMemberThatFailsToo",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             // The header says the CRC; the swallowed member fails its own: nothing is
             // proven inside, so the measured stream stands.
             ZipBuilder swallowed;
             Member content = TextMember("content.xml", VariedText(60, 7));
             content.crc = 0x0BADC0DE;
             swallowed.Add(content);
             Bytes payload = ToBytes(VariedText(40, 8));
             payload.insert(payload.end(), swallowed.Data().begin(), swallowed.Data().end());
             Member styles = TextMember("styles.xml", VariedText(40, 8));
             styles.compressedSize = 0;
             styles.written = StoredBlockStream(payload, false);
             zip.Add(styles);
             zip.Junk(7, 0x11);
             Member settings = TextMember("settings.xml", VariedText(30, 9));
             zip.Add(settings);
             Row row = RowOf(zip, 0, styles);
             row.usize = static_cast<std::uint32_t>(payload.size());
             rows.push_back(row);
             rows.push_back(RowOf(zip, 1, settings));
         }},
        {"IntactMemberCarryingAPackageIsNotCut",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             // A package inside a member, its stream ending right where the next header
             // starts: the headers inside are its data, though its descriptor is lost.
             ZipBuilder carried;
             carried.Add(TextMember("hidden.xml", VariedText(20, 3)));
             Member outer = Streamed("Object 1/package.bin", ToString(carried.Data()));
             outer.written = StoredBlockStream(carried.Data(), true);
             zip.Add(outer);
             Row row = RowOf(zip, 0, outer, false);
             rows.push_back(row);
             Member next = TextMember("content.xml", "next");
             zip.Add(next);
             rows.push_back(RowOf(zip, 1, next));
         }},
        {"IntactMemberProvenByItsCrcIsNotCut",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             ZipBuilder carried;
             carried.Add(TextMember("hidden.xml", VariedText(20, 3)));
             Member outer = TextMember("package.bin", ToString(carried.Data()));
             outer.compressedSize = 0;
             outer.written = StoredBlockStream(carried.Data(), true);
             zip.Add(outer);
             zip.Junk(9, 0x11);
             rows.push_back(RowOf(zip, 0, outer));
             Member next = TextMember("content.xml", "next");
             zip.Add(next);
             rows.push_back(RowOf(zip, 1, next));
         }},
        // The layout one archiver writes: CRC and compressed size 0 in the header, the
        // uncompressed size real, the rest in a descriptor. The descriptor that fits
        // gives them even where the stream is damaged.
        {"ZeroCrcLayoutWithADamagedStreamTakesTheDescriptorThatFits",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member m = TextMember("content.xml", VariedText(200, 5));
             Bytes stream = ZipBuilder::StoredBytes(m);
             std::fill_n(stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2), 12, 0xFF);
             m.written = stream;
             m.flags = 0x0008;
             m.crc = 0;
             m.compressedSize = 0;
             zip.Add(m);
             zip.Descriptor(Crc32(m.data), static_cast<std::uint32_t>(stream.size()),
                            static_cast<std::uint32_t>(m.data.size()));
             rows.push_back(RowOf(zip, 0, m));
             Member next = TextMember("styles.xml", "after it");
             zip.Add(next);
             rows.push_back(RowOf(zip, 1, next));
         }},
        {"DescriptorThatFitsButBelongsToAnotherMemberIsNotTaken",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member m = TextMember("content.xml", VariedText(200, 5));
             const Bytes stream = ZipBuilder::StoredBytes(m);
             m.flags = 0x0008;
             m.crc = 0;
             m.compressedSize = 0;
             zip.Add(m);
             // Its distance fits; its uncompressed size is not the one the header has.
             zip.Descriptor(0xDEADBEEF, static_cast<std::uint32_t>(stream.size()),
                            static_cast<std::uint32_t>(m.data.size() + 5));
             rows.push_back(RowOf(zip, 0, m, false));
             Member next = TextMember("styles.xml", "after it");
             zip.Add(next);
             rows.push_back(RowOf(zip, 1, next));
         }},
    };
}

// A surviving central directory as the second witness of the CRC-32 and sizes a
// member's descriptor lost: only a record of the same name and header offset counts.
std::vector<ScanCase> WitnessCases() {
    // content.xml with its descriptor wiped, then styles.xml, then the directory; the
    // stream may be broken, and `after` damages the finished bytes.
    const auto make = [](bool breakStream, const std::function<void(Bytes&)>& after,
                         bool witnessed) {
        return [breakStream, after, witnessed](ZipBuilder& zip, std::vector<Row>& rows) {
            Member m = Streamed("content.xml", VariedText(200, 6));
            m.directoryTrue = true;
            Bytes stream = RawDeflate(m.data);
            if (breakStream) {
                std::fill_n(stream.begin() + 40, 16, 0xFF);
                m.written = stream;
            }
            zip.Add(m);
            zip.Junk(16, 0x00);
            Member next = TextMember("styles.xml", "after it");
            zip.Add(next);
            zip.Finish();
            after(zip.Data());
            rows.push_back(RowOf(zip, 0, m, witnessed));
            rows.push_back(RowOf(zip, 1, next));
        };
    };
    const auto none = [](Bytes&) {};
    return {
        {"DirectoryWitnessesTheCrcTheDescriptorLost", make(false, none, true)},
        {"DirectoryGivesSizesAndCrcOfABrokenStream", make(true, none, true)},
        {"DirectoryRecordAtAnotherOffsetIsNoWitness",
         make(
             false, [](Bytes& b) { PutLe32At(b, DirectoryRecord(b, 0) + 42, 1); }, false)},
        {"DirectoryRecordOfAnotherNameIsNoWitness",
         make(
             false, [](Bytes& b) { b[DirectoryRecord(b, 0) + 46] ^= 0x20; }, false)},
        {"BurstOverTheDirectoryLeavesNoWitness",
         make(
             false, [](Bytes& b) { std::fill_n(b.begin() + DirectoryRecord(b, 0), 30, 0xEE); },
             false)},
    };
}

Member Picture(const Bytes& bytes, bool deflate) {
    Member m;
    m.name = "Thumbnails/thumbnail.png";
    m.data = bytes;
    m.deflate = deflate;
    return m;
}

// Stored members whose sizes went wrong while their bytes and CRC survived: measured
// by their CRC as a deflated member is by its stream. ZIP64 sizes come from their
// extra field.
std::vector<ScanCase> StoredFitCases() {
    Bytes picture;
    for (int i = 0; i < 700; ++i) {
        picture.push_back(static_cast<unsigned char>((i * 131) ^ (i >> 3)));
    }
    const auto sizes = [picture](const std::string& label, std::optional<std::uint32_t> csize,
                                 std::optional<std::uint32_t> usize, bool deflate = false,
                                 bool zip64 = false) {
        return ScanCase{label, [=](ZipBuilder& zip, std::vector<Row>& rows) {
                            Member m = Picture(picture, deflate);
                            m.compressedSize = csize;
                            m.uncompressedSize = usize;
                            if (zip64) {
                                const Bytes stored = ZipBuilder::StoredBytes(m);
                                m.extra = {0x01, 0x00, 0x10, 0x00};
                                for (const std::uint64_t v : {std::uint64_t{picture.size()},
                                                              std::uint64_t{stored.size()}}) {
                                    for (int i = 0; i < 8; ++i) {
                                        m.extra.push_back(static_cast<unsigned char>(v >> (8 * i)));
                                    }
                                }
                            }
                            zip.Add(m);
                            Member sound = m;
                            sound.compressedSize.reset();
                            sound.uncompressedSize.reset();
                            rows.push_back(RowOf(zip, 0, sound));
                            Member next = TextMember("content.xml", "after the picture");
                            zip.Add(next);
                            rows.push_back(RowOf(zip, 1, next));
                        }};
    };
    return {
        sizes("StoredUncompressedSizeZeroedIsMeasuredByItsCrc", std::nullopt, 0),
        sizes("StoredCompressedSizeZeroedIsMeasuredByItsCrc", 0, std::nullopt),
        sizes("StoredSizesBothZeroedAreMeasuredByItsCrc", 0, 0),
        sizes("StoredSizeGrownPastTheEndIsMeasuredByItsCrc", 0x7FFFFFF0, 0x7FFFFFF0),
        sizes("StoredZip64HeaderTakesTheExtraFieldsSizes", 0xFFFFFFFF, 0xFFFFFFFF, false, true),
        sizes("DeflatedZip64HeaderTakesTheExtraFieldsSizes", 0xFFFFFFFF, 0xFFFFFFFF, true, true),
        {"StoredSizeZeroedAndBytesDamagedKeepsWhatTheHeaderSays",
         [picture](ZipBuilder& zip, std::vector<Row>& rows) {
             Member m = Picture(picture, false);
             m.uncompressedSize = 0;
             zip.Add(m);
             zip.Data()[zip.DataOffset(0) + 100] ^= 0x01;
             Row row = RowOf(zip, 0, m);
             row.usize = 0;
             rows.push_back(row);
             Member next = TextMember("content.xml", "after the picture");
             zip.Add(next);
             rows.push_back(RowOf(zip, 1, next));
         }},
        {"StreamedEmptyStoredMemberIsARow",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member empty = TextMember("empty.txt", "", false);
             empty.descriptor = true;
             zip.Add(empty);
             rows.push_back(RowOf(zip, 0, empty));
             Member next = TextMember("content.xml", "after it");
             zip.Add(next);
             rows.push_back(RowOf(zip, 1, next));
         }},
    };
}

// The data descriptor forms writers put after a member's data: with or without its
// signature, sizes in 4 or in 8 bytes.
enum class DescriptorForm { kSigned, kSigned64, kUnsigned, kUnsigned64 };

Bytes DescriptorBytes(DescriptorForm form, std::uint32_t crc, std::uint64_t csize,
                      std::uint64_t usize) {
    Bytes out;
    const auto put = [&out](std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) {
            out.push_back(static_cast<unsigned char>(v >> (8 * i)));
        }
    };
    if (form == DescriptorForm::kSigned || form == DescriptorForm::kSigned64) {
        put(0x08074B50, 4);
    }
    put(crc, 4);
    const int width =
        form == DescriptorForm::kSigned64 || form == DescriptorForm::kUnsigned64 ? 8 : 4;
    put(csize, width);
    put(usize, width);
    return out;
}

// How a descriptor lies about the member before it.
enum class SizeLie {
    kNone,
    kCompressedShort,
    kCompressedLong,
    kUncompressedShort,
    kUncompressedLong
};

// Every descriptor form with every size lie, each followed by a sound member. A
// descriptor's sizes count only when its compressed size is its distance from the
// data (they may still lie about the uncompressed size: extraction sees to that);
// otherwise the member is measured from its stream. Its CRC is read from a signed
// descriptor right after the stream, and from an unsigned one only when both its
// sizes are the measured ones.
std::vector<ScanCase> DescriptorCases() {
    const std::pair<DescriptorForm, std::string> forms[] = {
        {DescriptorForm::kSigned, "Signed"},
        {DescriptorForm::kSigned64, "Signed64"},
        {DescriptorForm::kUnsigned, "Unsigned"},
        {DescriptorForm::kUnsigned64, "Unsigned64"}};
    const std::pair<SizeLie, std::string> lies[] = {
        {SizeLie::kNone, "TrueSizes"},
        {SizeLie::kCompressedShort, "CompressedSizeShort"},
        {SizeLie::kCompressedLong, "CompressedSizeLong"},
        {SizeLie::kUncompressedShort, "UncompressedSizeShort"},
        {SizeLie::kUncompressedLong, "UncompressedSizeLong"}};
    std::vector<ScanCase> cases;
    for (const auto& [form, formName] : forms) {
        for (const auto& [lie, lieName] : lies) {
            cases.push_back(
                {formName + "Descriptor" + lieName,
                 [form, lie](ZipBuilder& zip, std::vector<Row>& rows) {
                     Member m = TextMember("content.xml", VariedText(200, 3));
                     m.flags = 0x0008;
                     m.crc = 0;
                     m.compressedSize = 0;
                     m.uncompressedSize = 0;
                     zip.Add(m);
                     const std::uint64_t csize = ZipBuilder::StoredBytes(m).size();
                     const std::uint64_t usize = m.data.size();
                     const std::uint64_t saidC = lie == SizeLie::kCompressedShort  ? csize - 40
                                                 : lie == SizeLie::kCompressedLong ? csize + 40
                                                                                   : csize;
                     const std::uint64_t saidU = lie == SizeLie::kUncompressedShort  ? usize - 100
                                                 : lie == SizeLie::kUncompressedLong ? usize + 100
                                                                                     : usize;
                     zip.Raw(DescriptorBytes(form, Crc32(m.data), saidC, saidU));
                     Row row = RowOf(zip, 0, m);
                     const bool fits32 = form == DescriptorForm::kSigned && saidC == csize;
                     if (fits32) {
                         row.usize = static_cast<std::uint32_t>(saidU);
                     }
                     const bool unsignedForm =
                         form == DescriptorForm::kUnsigned || form == DescriptorForm::kUnsigned64;
                     if (unsignedForm && lie != SizeLie::kNone) {
                         row.crcKnown = false;
                         row.crc = 0;
                     }
                     rows.push_back(row);
                     Member next = TextMember("styles.xml", VariedText(50, 5));
                     zip.Add(next);
                     rows.push_back(RowOf(zip, 1, next));
                     zip.Finish();
                 }});
        }
    }
    return cases;
}

const std::vector<ScanCase>& Cases() {
    static const std::vector<ScanCase> all = [] {
        std::vector<ScanCase> cases = {
        {"SoundPackageSkipsFoldersAndDataSignatures",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member folder = TextMember("Pictures/", "", false);
             zip.Add(folder);
             // Stored data that holds a complete local header of its own: it is jumped over.
             ZipBuilder inner;
             inner.Add(TextMember("hidden.xml", "never a row"));
             Member carrier = TextMember("Pictures/a.png", ToString(inner.Data()), false);
             zip.Add(carrier);
             rows.push_back(RowOf(zip, 1, carrier));
             Member content = TextMember("content.xml", std::string(400, 'x'));
             zip.Add(content);
             rows.push_back(RowOf(zip, 2, content));
             zip.Finish();
         }},
        {"DescriptorSuppliesSizesAndCrc",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member a = TextMember("content.xml", std::string(300, 'a'));
             a.descriptor = true;
             a.extra = ToBytes("ex");
             zip.Add(a);
             rows.push_back(RowOf(zip, 0, a));
             Member b = TextMember("styles.xml", "styles styles styles");
             b.descriptor = true;
             zip.Add(b);
             rows.push_back(RowOf(zip, 1, b));
         }},
        // Zero sizes and no descriptor: the stream itself tells where the member ends.
        {"MissingDescriptorIsMeasuredFromTheStreamAndNextMemberIsFound",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member lost = TextMember("lost.xml", "no descriptor follows me");
             lost.compressedSize = 0;
             lost.uncompressedSize = 0;
             zip.Add(lost);
             rows.push_back(RowOf(zip, 0, lost));
             Member next = TextMember("next.xml", "found");
             zip.Add(next);
             rows.push_back(RowOf(zip, 1, next));
         }},
        {"DescriptorIsNeverBorrowedAcrossAHeader",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member lost = TextMember("lost.xml", "sizes unknown");
             lost.compressedSize = 0;
             lost.uncompressedSize = 0;
             zip.Add(lost);
             rows.push_back(RowOf(zip, 0, lost));
             Member next = TextMember("next.xml", "with descriptor");
             next.descriptor = true;
             zip.Add(next);
             rows.push_back(RowOf(zip, 1, next));
         }},
        // Sizes 0 and the CRC of no bytes: an empty member, kept as one; nothing after
        // it is searched for its sizes.
        {"EmptyStoredMemberIsARowAndNoSearch",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member empty = TextMember("empty.txt", "", false);
             zip.Add(empty);
             rows.push_back(RowOf(zip, 0, empty));
             zip.Descriptor(0, 7, 7);
             Member next = TextMember("next.xml", "found");
             zip.Add(next);
             rows.push_back(RowOf(zip, 1, next));
         }},
        {"EmptyNamesGiveNoRow",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member noName = TextMember("", "data without a name");
             zip.Add(noName);
             Member zeroFirst = TextMember(std::string("\0abc", 4), "data");
             zip.Add(zeroFirst);
             Member cut = TextMember(std::string("cut\0off", 7), "name ends at zero");
             zip.Add(cut);
             Row row = RowOf(zip, 2, cut);
             row.name = "cut";
             rows.push_back(row);
         }},
        {"NamesAreLatin1WithBackslashes",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member m = TextMember("Pictures/caf\xE9/\xC3\xA9.png", "picture");
             zip.Add(m);
             Row row = RowOf(zip, 0, m);
             row.name = "Pictures\\caf\xC3\xA9\\\xC3\x83\xC2\xA9.png";
             rows.push_back(row);
         }},
        {"TwoHeadersWithOneNameGiveTwoRows",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member first = TextMember("content.xml", "first");
             Member second = TextMember("content.xml", "second version");
             zip.Add(first);
             zip.Add(second);
             rows.push_back(RowOf(zip, 0, first));
             rows.push_back(RowOf(zip, 1, second));
         }},
        {"CompressedSizePastTheEndIsMeasuredFromTheStream",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member huge = TextMember("huge.xml", "small data");
             huge.compressedSize = 0x7FFFFFF0;
             zip.Add(huge);
             rows.push_back(RowOf(zip, 0, huge));
             Member next = TextMember("next.xml", "still found");
             zip.Add(next);
             rows.push_back(RowOf(zip, 1, next));
         }},
        // A stored member with sizes 0 whose bytes match its CRC up to the end of the
        // file: the member is all of them, and the header inside is its data.
        {"SizelessStoredMemberIsMeasuredByItsCrc",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             ZipBuilder inner;
             inner.Add(TextMember("hidden.xml", "inside"));
             Member outer = TextMember("outer.bin", ToString(inner.Data()), false);
             outer.compressedSize = 0;
             outer.uncompressedSize = 0;
             zip.Add(outer);
             Row row = RowOf(zip, 0, outer);
             rows.push_back(row);
         }},
        {"SignatureInDataOfSizelessMemberIsFound",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             // Stored member with sizes 0 whose CRC nothing matches: the walk goes
             // through its data.
             ZipBuilder inner;
             Member hidden = TextMember("hidden.xml", "inside");
             inner.Add(hidden);
             Member outer = TextMember("outer.bin", ToString(inner.Data()), false);
             outer.crc = 0x12345678;
             outer.compressedSize = 0;
             outer.uncompressedSize = 0;
             zip.Add(outer);
             const std::uint64_t innerStart = zip.DataOffset(0);
             rows.push_back({"hidden.xml",
                             static_cast<std::uint32_t>(RawDeflate(hidden.data).size()), 6,
                             innerStart + 30 + 10, true, false, Crc32(hidden.data)});
         }},
        {"HeaderOverlappingTheLastThreeDataBytesIsFound",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member first = TextMember("a.bin", "0123456789", false);
             zip.Add(first);
             rows.push_back(RowOf(zip, 0, first));
             // The next header starts 3 bytes before the end of a's data.
             zip.TruncateTo(zip.Size() - 3);
             Member second = TextMember("b.xml", "overlap");
             zip.Add(second);
             rows.push_back(RowOf(zip, 1, second));
         }},
        {"HeaderOverlappingFourDataBytesIsNotFound",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             // The CRC is that of the data as it ends up, header bytes and all: the
             // member is sound, so its data is jumped over.
             Member first = TextMember("a.bin", "0123456789", false);
             first.crc = Crc32(std::string("012345PK\3\4", 10));
             zip.Add(first);
             rows.push_back(RowOf(zip, 0, first));
             zip.TruncateTo(zip.Size() - 4);
             zip.Add(TextMember("b.xml", "hidden by the jump"));
         }},
        {"CrcUnknownWhenFlagBit3SetWithSizesInHeader",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member m = TextMember("content.xml", "sizes here, crc elsewhere");
             m.flags = 0x0008;
             zip.Add(m);
             rows.push_back(RowOf(zip, 0, m, false));
         }},
        {"HeaderCutOffByTheEndReadsZeros",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member m = TextMember("content.xml", "whole member");
             zip.Add(m);
             rows.push_back(RowOf(zip, 0, m));
             Member cut = TextMember("cut-name.xml", "gone");
             zip.Add(cut);
             zip.TruncateTo(zip.Size() - RawDeflate(cut.data).size() - 9);  // keeps "cut"
             rows.push_back({"cut", static_cast<std::uint32_t>(RawDeflate(cut.data).size()), 4,
                             zip.Size() + 9, true, false, Crc32(cut.data)});
         }},
        {"DuplicatedDescriptorsGiveTheFirstOne",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member m = TextMember("content.xml", std::string(500, 'd'));
             m.descriptor = true;
             zip.Add(m);
             rows.push_back(RowOf(zip, 0, m));
             zip.Descriptor(1, 2, 3);  // a stray second descriptor
             Member next = TextMember("next.xml", "after the stray descriptor");
             zip.Add(next);
             rows.push_back(RowOf(zip, 1, next));
         }},
        {"NameLengthPastTheEnd",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member m = TextMember("content.xml", "short file");
             m.nameLength = 60000;
             zip.Add(m);
             // The name runs to the end of the file: every byte after the header is in it.
             Row row = RowOf(zip, 0, m);
             row.name = "content.xml";
             row.offset = zip.DataOffset(0) - 11 + 60000;
             const Bytes stored = ZipBuilder::StoredBytes(m);
             for (unsigned char c : stored) {
                 if (c == 0) {
                     break;
                 }
                 row.name += Latin1ToUtf8(std::string(1, static_cast<char>(c)));
             }
             std::replace(row.name.begin(), row.name.end(), '/', '\\');
             rows.push_back(row);
         }},
        {"OnlyJunk",
         [](ZipBuilder& zip, std::vector<Row>&) {
             zip.Junk(3000, 0x50);
             zip.Raw("PK\x07\x08PK\x01\x02PK\x05\x06PK\x03");
             zip.Junk(100, 0x05);
         }},
        {"RunsOfTheLetterPBeforeAHeader",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             zip.Junk(1000, 'P');
             zip.Raw("PK");
             zip.Junk(5, 'P');
             Member m = TextMember("content.xml", "after many P");
             zip.Add(m);
             rows.push_back(RowOf(zip, 0, m));
             zip.Junk(700, 'P');
         }},
        // Sizes that cannot be right: each member is measured from its own stream (or,
        // stored, delimited by its descriptor) and the walk resumes right after it.
        {"BsdtarStyleRealSizeCompressedSizeZero",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member m = TextMember("content.xml", std::string(700, 'b') + "tail");
             m.flags = 0x0008;
             m.crc = 0;
             m.compressedSize = 0;
             zip.Add(m);
             const Bytes stream = ZipBuilder::StoredBytes(m);
             zip.Descriptor(Crc32(m.data), static_cast<std::uint32_t>(stream.size()), 704);
             rows.push_back(RowOf(zip, 0, m));
             Member next = TextMember("styles.xml", "after the lying member");
             zip.Add(next);
             rows.push_back(RowOf(zip, 1, next));
         }},
        {"CompressedSizeRightUncompressedSizeZero",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member m = TextMember("content.xml", std::string(500, 'c'));
             m.uncompressedSize = 0;
             zip.Add(m);
             rows.push_back(RowOf(zip, 0, m));
         }},
        {"DescriptorSizesThatCannotBeRight",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member m = TextMember("content.xml", std::string(600, 'd'));
             m.descriptor = true;
             m.compressedSize = 0xFFFFFF00;  // in the descriptor
             zip.Add(m);
             rows.push_back(RowOf(zip, 0, m));
             Member next = TextMember("next.xml", "found after it");
             zip.Add(next);
             rows.push_back(RowOf(zip, 1, next));
         }},
        {"EverySizeFieldAllOnes",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             for (const char* name : {"a.xml", "b.xml", "c.xml"}) {
                 Member m = TextMember(name, std::string("text of ") + name);
                 m.compressedSize = 0xFFFFFFFF;
                 m.uncompressedSize = 0xFFFFFFFF;
                 zip.Add(m);
                 rows.push_back(RowOf(zip, rows.size(), m));
             }
         }},
        {"StreamEndsBeforeItsSizeWithAHeaderInside",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member first = TextMember("content.xml", std::string(400, 'e'));
             const Bytes firstStream = ZipBuilder::StoredBytes(first);
             Member second = TextMember("styles.xml", "inside the claimed data");
             // first claims its own stream and all of second.
             first.compressedSize = static_cast<std::uint32_t>(firstStream.size() + 30 + 10 +
                                                               RawDeflate(second.data).size());
             zip.Add(first);
             rows.push_back(RowOf(zip, 0, first));
             zip.Add(second);
             rows.push_back(RowOf(zip, 1, second));
         }},
        {"StreamEndsBeforeItsSizeWithNoHeaderInsideIsTrusted",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member first = TextMember("content.xml", std::string(400, 'f'));
             first.compressedSize =
                 static_cast<std::uint32_t>(ZipBuilder::StoredBytes(first).size() + 20);
             zip.Add(first);
             Row row = RowOf(zip, 0, first);
             row.csize = *first.compressedSize;
             rows.push_back(row);
             zip.Junk(20, 0x00);
         }},
        {"StoredStreamingMemberEndsAtTheDescriptorThatFitsItsDistance",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             // The data holds a descriptor-like run whose size does not fit.
             const std::string text =
                 "application/vnd.oasis.opendocument.formula" + std::string("PK\x07\x08", 4) +
                 std::string(12, '\x01') + "more";
             Member m = TextMember("mimetype", text, false);
             m.flags = 0x0008;
             m.crc = 0;
             m.compressedSize = 0;
             m.uncompressedSize = 0;
             zip.Add(m);
             zip.Descriptor(Crc32(m.data), static_cast<std::uint32_t>(text.size()),
                            static_cast<std::uint32_t>(text.size()));
             rows.push_back(RowOf(zip, 0, m));
             Member next = TextMember("content.xml", "next member");
             zip.Add(next);
             rows.push_back(RowOf(zip, 1, next));
         }},
        {"StoredStreamingMemberWithoutItsDescriptorGivesNoRow",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member m = TextMember("Thumbnails/thumbnail.png", "png bytes", false);
             m.flags = 0x0008;
             m.compressedSize = 0;
             m.uncompressedSize = 0;
             zip.Add(m);
             Member next = TextMember("content.xml", "still found");
             zip.Add(next);
             rows.push_back(RowOf(zip, 1, next));
         }},
        {"BrokenStreamWithOneSizeZeroIsCutShort",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member m = TextMember("content.xml", std::string(2000, 'g'));
             m.compressedSize = 0;
             zip.Add(m);
             // Cut the file inside the stream: nothing after it.
             zip.TruncateTo(zip.DataOffset(0) + 5);
             const Bytes stream = ZipBuilder::StoredBytes(m);
             Row row{"content.xml", 5, static_cast<std::uint32_t>(InflatedLength(stream.data(), 5)),
                     zip.DataOffset(0), false, true};
             rows.push_back(row);
         }},
        // A stored member whose size fields grew over the members after it is cut
        // back to the data its CRC (or, streamed, its descriptor) fits.
        {"StoredSizeGrewOverTheNextMembers",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member mimetype =
                 TextMember("mimetype", "application/vnd.oasis.opendocument.formula", false);
             mimetype.compressedSize = 300;
             mimetype.uncompressedSize = 300;
             zip.Add(mimetype);
             Row row = RowOf(zip, 0, mimetype);
             rows.push_back(row);
             AddContentAndStyles(zip, rows);
         }},
        {"StoredStreamedSizeGrewOverTheNextMembers",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member mimetype =
                 TextMember("mimetype", "application/vnd.oasis.opendocument.formula", false);
             mimetype.flags = 0x0008;
             mimetype.crc = 0;
             mimetype.compressedSize = 300;
             mimetype.uncompressedSize = 300;
             zip.Add(mimetype);
             zip.Descriptor(Crc32(mimetype.data), 42, 42);
             rows.push_back(RowOf(zip, 0, mimetype));
             AddContentAndStyles(zip, rows);
         }},
        {"StoredSizeGrewAndItsDataIsDamaged",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member mimetype =
                 TextMember("mimetype", "application/vnd.oasis.opendocument.formula", false);
             mimetype.compressedSize = 300;
             mimetype.uncompressedSize = 300;
             zip.Add(mimetype);
             zip.Data()[zip.DataOffset(0) + 5] ^= 0x20;
             // Every byte before the next header, with the CRC it fails.
             rows.push_back(RowOf(zip, 0, mimetype));
             AddContentAndStyles(zip, rows);
         }},
        {"StoredFolderEntryCarryingData",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member folder = TextMember("Pictures/", "junk!", false);
             folder.crc = 0;
             folder.compressedSize = 200;
             folder.uncompressedSize = 200;
             zip.Add(folder);
             Row row = RowOf(zip, 0, folder);
             row.crc = 0;
             rows.push_back(row);
             Member content = TextMember("content.xml", VariedText(100, 1));
             zip.Add(content);
             rows.push_back(RowOf(zip, 1, content));
             Member styles = TextMember("styles.xml", VariedText(100, 2));
             zip.Add(styles);
             rows.push_back(RowOf(zip, 2, styles));
         }},
        // The last member, its compressed size past the end: its stream ends exactly at
        // the end of the file, with more output pending than one output piece holds.
        {"StreamEndingAtTheEndOfTheFile",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member first = TextMember("styles.xml", VariedText(20, 9));
             zip.Add(first);
             rows.push_back(RowOf(zip, 0, first));
             // 65,547 bytes of one letter: the inflater takes the last input byte while
             // the last 11 bytes of output still wait for room.
             const std::string body(65547, 'a');
             Member last = TextMember("content.xml", body);
             last.compressedSize = 0x7FFFFFF0;
             zip.Add(last);
             rows.push_back(RowOf(zip, 1, last));
         }},
        // Damage wiped the member's own descriptor and the next header: the first
        // descriptor after its data does not fit, but its CRC still checks the body.
        {"DescriptorThatDoesNotFitStillGivesItsCrc",
         [](ZipBuilder& zip, std::vector<Row>& rows) {
             Member m = TextMember("content.xml", VariedText(200, 4));
             m.flags = 0x0008;
             m.crc = 0;
             m.compressedSize = 0;
             m.uncompressedSize = 0;
             zip.Add(m);
             zip.Junk(60, 0x00);
             zip.Descriptor(0x12345678, 5, 7);
             Row row = RowOf(zip, 0, m);
             row.crc = 0x12345678;
             rows.push_back(row);
         }},
    };
        for (auto* more : {&DescriptorCases, &RunOverCases, &WitnessCases, &StoredFitCases}) {
            for (ScanCase& c : more()) {
                cases.push_back(std::move(c));
            }
        }
        return cases;
    }();
    return all;
}

class ScanTableTest
    : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t, std::size_t>> {};

// Every fixture read whole, in 31-byte and in 1-byte reads, through buffers small
// enough that signatures straddle their edges: the table never changes.
TEST_P(ScanTableTest, TableDoesNotDependOnReadsOrBuffer) {
    const auto [index, chunk, buffer] = GetParam();
    const ScanCase& scanCase = Cases()[index];
    ZipBuilder zip;
    std::vector<Row> expected;
    scanCase.make(zip, expected);
    EntryTable table;
    std::atomic<int> running{1};
    MemorySource source(zip.Data(), chunk == 0 ? zip.Size() : chunk);
    ScanSource(source, zip.Size(), table, running, buffer);
    EXPECT_EQ(Rows(table), expected) << scanCase.label;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ScanTableTest,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Cases().size()),
                                            ::testing::Values(0, 31, 1),
                                            ::testing::Values(16, 37, kScanBufferSize)),
                         [](const auto& test) {
                             return Cases()[std::get<0>(test.param)].label + "_read" +
                                    std::to_string(std::get<1>(test.param)) + "_buf" +
                                    std::to_string(std::get<2>(test.param));
                         });

TEST(ScanPositions, HeaderAtEveryPositionIsFound) {
    for (std::size_t offset = 0; offset <= 8; ++offset) {
        HeaderAt(offset, true);
    }
}

TEST(ScanPositions, ClearedFlagBeforeTheFirstPositionGivesNoRows) {
    ZipBuilder zip;
    zip.Add(TextMember("content.xml", "x"));
    EntryTable table;
    std::atomic<int> stopped{0};
    MemorySource source(zip.Data(), zip.Size());
    ScanSource(source, zip.Size(), table, stopped);
    EXPECT_TRUE(table.empty());
}

// A source that clears the flag after a number of reads, as the Stop command does
// while a long scan runs.
class StoppingSource : public ByteSource {
  public:
    StoppingSource(std::uint64_t size, std::atomic<int>& flag) : size_(size), flag_(flag) {}
    std::size_t ReadAt(std::uint64_t offset, std::byte* out, std::size_t count) override {
        if (++reads_ == 3) {
            flag_ = 0;
        }
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
        std::memset(out, 0, take);
        return take;
    }
    int reads_ = 0;

  private:
    std::uint64_t size_;
    std::atomic<int>& flag_;
};

TEST(ScanPositions, StopEndsTheWalkWithinOneBuffer) {
    std::atomic<int> running{1};
    StoppingSource source(std::uint64_t{1} << 40, running);  // a terabyte of zeros
    EntryTable table;
    ScanSource(source, std::uint64_t{1} << 40, table, running, 4096);
    EXPECT_LE(source.reads_, 4);
}

class ScanPackageTest : public ::testing::Test {
  protected:
    EntryTable table;
    RecordingHost host;
    std::atomic<int> running{1};
    TempDir dir;
};

TEST_F(ScanPackageTest, TinyFilesGiveTheThreeLinesAndNoRows) {
    for (const std::string& bytes :
         {std::string(), std::string("P"), std::string("PK"), std::string("PK\3")}) {
        const auto path = dir / "tiny.odf";
        WriteFile(path, bytes);
        host.lines.clear();
        table.clear();
        EXPECT_TRUE(ScanPackage(path, table, running, host));
        EXPECT_TRUE(table.empty());
        ASSERT_EQ(host.lines.size(), 3u);
        EXPECT_EQ(host.lines[0].text, path.string() + " file is open....\r\n");
        EXPECT_EQ(host.lines[1].text, path.string() + " file is extracted....\r\n");
        EXPECT_EQ(host.lines[2].text, path.string() + " file is closed....\r\n");
        for (const auto& line : host.lines) {
            EXPECT_EQ(line.colour, kLogBlack);
        }
        EXPECT_TRUE(host.notices.empty());
    }
}

TEST_F(ScanPackageTest, FileThatCannotBeOpenedShowsTheSystemTextAndNoLine) {
    const auto locked = dir / "locked.odf";
    WriteFile(locked, "PK\3\4");
    const int holder = ::open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    struct Case {
        std::filesystem::path path;
        std::string text;
    };
    const Case cases[] = {
        {dir / "missing.odf", "No such file or directory"},
        {dir.path(), "Is a directory"},
        {locked, "The process cannot access the file because it is being used by another process."},
    };
    for (const Case& c : cases) {
        host.notices.clear();
        EXPECT_FALSE(ScanPackage(c.path, table, running, host)) << c.path;
        ASSERT_EQ(host.notices.size(), 1u);
        EXPECT_EQ(host.notices[0], c.text);
        EXPECT_EQ(host.styles[0], kMbIconInformation);
    }
    EXPECT_TRUE(host.lines.empty());
    EXPECT_TRUE(table.empty());
    ::close(holder);
}

TEST_F(ScanPackageTest, StoppedScanStillWritesItsClosingLines) {
    ZipBuilder zip;
    zip.Add(TextMember("content.xml", "never reached"));
    zip.WriteTo(dir / "a.odf");
    running = 0;
    EXPECT_TRUE(ScanPackage(dir / "a.odf", table, running, host));
    EXPECT_TRUE(table.empty());
    ASSERT_EQ(host.lines.size(), 3u);
    EXPECT_EQ(host.lines[2].text, (dir / "a.odf").string() + " file is closed....\r\n");
}

TEST_F(ScanPackageTest, ScansAFileOnDisk) {
    ZipBuilder zip;
    zip.Junk(5);
    zip.Add(TextMember("content.xml", "on disk"));
    zip.Add(TextMember("Pictures/1.png", "png", false));
    zip.WriteTo(dir / "a.odf");
    EXPECT_TRUE(ScanPackage(dir / "a.odf", table, running, host));
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].name, "Pictures\\1.png");
    EXPECT_EQ(host.lines.size(), 3u);
}

}  // namespace
}  // namespace qff::test
