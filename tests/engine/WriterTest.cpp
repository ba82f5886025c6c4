/*
 * Tests the package writer from the outside. Each case builds a source folder under a temporary
 * directory and runs WritePackage or an ArchiveWriter on it. It then reads the archive back byte
 * by byte, or hands it to unzip and Python's zipfile. The byte test walks the local records in the
 * expected order and remembers each header's offset. It then checks the central directory against
 * those offsets, and the end record against the directory's start and length. Other cases cover
 * how sources are opened, folders with no files, a failed write that must leave an older
 * destination as it was, and the Create, AddFile and Close order of ArchiveWriter.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "engine/ArchiveWriter.h"
#include "engine/FileServices.h"
#include "engine/WritePackage.h"
#include "support/RecordingHost.h"
#include "support/TestFiles.h"
#include "support/Zip.h"

namespace qff::test {
namespace {

// Reads a little-endian 16-bit field: bytes 0x50 0x4B at at give 0x4B50. The result is 32 bits
// wide, so U32 can shift the high half left by 16 without losing it.
std::uint32_t U16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t U32(const std::string& b, std::size_t at) {
    return U16(b, at) | (U16(b, at + 2) << 16);
}

// A failed inflate yields a marker string that none of the sources holds, so the comparison fails
// instead of throwing.
std::string Inflate(const std::string& stream, std::size_t size) {
    return RawInflate(stream, size).value_or("<inflate failed>");
}

// What the test knows about one member it put in the folder.
struct Source {
    std::string diskName;    // relative path on disk
    std::string storedName;  // expected bytes in the archive
    std::string content;
    // 0 for stored and 8 for deflated; the byte test compares the data as-is only for 0.
    std::uint16_t method;
    // Put gives such a file mode 0444, and its central directory attributes must then differ.
    bool readOnly = false;
    std::uint16_t nameFlag = 0;  // 0x0800 where the stored name is UTF-8
};

// Repeatable markup-like text from a fixed-seed linear congruential generator; the final resize
// cuts the last tag so the length is exactly size.
std::string PseudoText(std::size_t size) {
    std::string text;
    std::uint32_t x = 12345;
    while (text.size() < size) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every run.
        x = x * 1103515245u + 12345u;
        text += "<mi>" + std::to_string(x % 997) + "</mi>";
    }
    text.resize(size);
    return text;
}

class WriterTest : public ::testing::Test {
  protected:
    // Creates parent folders so names like Sub/File.ext work, and applies chmod only after
    // writing, since a 0444 file could not be written afterwards.
    void Put(const Source& s) {
        const auto path = src / s.diskName;
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path, s.content);
        if (s.readOnly) {
            ::chmod(path.c_str(), 0444);
        }
    }
    TempDir dir;
    // Source folder and destination share one TempDir, so FilesBelow can see both.
    std::filesystem::path src = dir / "a.odf0";
    std::filesystem::path out = dir / "MENDED_a.odf";
};

// The writer and the reader open their sources the same way: only a regular file, a
// special file refused at once, and a descriptor that reads in blocking mode, so that
// a file system that answers EAGAIN to a non-blocking read cannot make a member short.
TEST_F(WriterTest, SourcesAreRegularFilesReadInBlockingMode) {
    const std::filesystem::path file = dir / "member.xml";
    const std::filesystem::path fifo = dir / "pipe";
    const std::filesystem::path link = dir / "link";
    WriteFile(file, "<math/>");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    struct Case {
        std::filesystem::path path;
        bool noFollow;
        int error;  // 0: opened
    };
    // A plain file opens either way. A symlink opens only when links are followed and gives ELOOP
    // otherwise. A FIFO gives EINVAL, and the temp directory gives EISDIR.
    for (const Case& c :
         {Case{file, true, 0}, Case{file, false, 0}, Case{link, false, 0}, Case{link, true, ELOOP},
          Case{fifo, true, EINVAL}, Case{dir.path(), false, EISDIR}}) {
        SCOPED_TRACE(c.path.string() + (c.noFollow ? " (no links)" : ""));
        struct stat info {};
        // Starts at -1, so the check below proves that the call also sets 0 on success.
        int error = -1;
        const UniqueFd fd = OpenRegularFile(c.path, c.noFollow, info, error);
        EXPECT_EQ(error, c.error);
        ASSERT_EQ(fd.Valid(), c.error == 0);
        if (fd.Valid()) {
            // Every opened descriptor must have O_NONBLOCK cleared.
            EXPECT_EQ(::fcntl(fd.Get(), F_GETFL) & O_NONBLOCK, 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
        }
    }
    // The package reader's descriptor too.
    const OpenedPackage opened = OpenPackage(file);
    ASSERT_TRUE(opened.fd.Valid());
    EXPECT_EQ(::fcntl(opened.fd.Get(), F_GETFL) & O_NONBLOCK, 0);
    // 7 is the length of "<math/>".
    EXPECT_EQ(opened.length, 7u);
}

TEST_F(WriterTest, BytesOfEveryHeaderAndRecord) {
    // Listed in the order the writer must take them: by name without regard to case.
    const std::vector<Source> sources = {
        {"a.zip.xml", "a.zip.xml", "deflated despite .zip inside", 8},
        // A UTF-8 name as the scan reads it (a character per byte) is UTF-8 again.
        {"caf\xC3\x83\xC2\xA9.png", "caf\xC3\xA9.png", "utf-8 name", 8, false, 0x0800},
        {"caf\xC3\xA9.xml", "caf\xE9.xml", "latin-1 name", 8},
        {"content.xml", "content.xml", PseudoText(100000), 8},
        {"empty", "empty", "", 8},
        {"mimetype", "mimetype", "application/vnd.oasis.opendocument.formula", 8},
        {"Pictures/a.ZIP", "Pictures/a.ZIP", "stored because of .ZIP", 0},
        {"ro.xml", "ro.xml", "read only", 8, true},
        {"Sub/File.ext", "Sub/File.ext", "in a sub-folder", 8},
        {"x.tgz", "x.tgz", PseudoText(40000), 0},
        {"\xE2\x82\xAC.xml", "\xE2\x82\xAC.xml", "euro sign", 8, false, 0x0800},
    };
    for (const Source& s : sources) {
        Put(s);
    }
    // A folder tree with no files must add nothing; the entry counts in the end record must still
    // equal sources.size().
    std::filesystem::create_directories(src / "emptyfolder" / "inner");
    // Taken before packing: reading a source for the package moves its access time on.
    std::vector<struct stat> stats(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        ASSERT_EQ(::stat((src / sources[i].diskName).c_str(), &stats[i]), 0);
    }
    ASSERT_TRUE(WritePackage(src, out));
    const std::string zip = ReadFile(out);

    std::size_t at = 0;
    std::vector<std::size_t> headerOffsets;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Source& s = sources[i];
        SCOPED_TRACE(s.storedName);
        const struct stat& info = stats[i];
        const std::uint32_t crc = Crc32(s.content);
        // Kept for the offset check in the central directory.
        headerOffsets.push_back(at);
        ASSERT_EQ(U32(zip, at), 0x04034B50u);
        EXPECT_EQ(U16(zip, at + 4), 20u);
        // Deflated members carry flag bit 1 (0x0002) and stored ones carry none; UTF-8 names add
        // bit 11.
        EXPECT_EQ(U16(zip, at + 6), (s.method == 8 ? 0x0002u : 0x0000u) | s.nameFlag);
        EXPECT_EQ(U16(zip, at + 8), s.method);
        struct tm local {};
        ::localtime_r(&info.st_mtime, &local);
        // DOS time with two-second resolution: 13:45:30 gives (13<<11)|(45<<5)|15 = 28079.
        EXPECT_EQ(U16(zip, at + 10),
                  static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                             (local.tm_sec / 2)));
        // A DOS date counts years from 1980, while tm_year counts from 1900, and months from 1,
        // while tm_mon counts from 0.
        EXPECT_EQ(U16(zip, at + 12),
                  static_cast<std::uint32_t>(((local.tm_year - 80) << 9) |
                                             ((local.tm_mon + 1) << 5) | local.tm_mday));
        EXPECT_EQ(U32(zip, at + 14), crc);
        // Not predicted, since it depends on the compressor; it is only used to slice out the
        // data.
        const std::uint32_t csize = U32(zip, at + 18);
        EXPECT_EQ(U32(zip, at + 22), s.content.size());
        const std::uint32_t n = U16(zip, at + 26);
        // Extra length 17 is the 4-byte field header plus the 13-byte extended-timestamp body.
        EXPECT_EQ(U16(zip, at + 28), 17u);
        EXPECT_EQ(zip.substr(at + 30, n), s.storedName);
        const std::size_t extra = at + 30 + n;
        EXPECT_EQ(U16(zip, extra), 0x5455u);
        // The body is flag byte 7 followed by three 4-byte times: 1 + 12 = 13. Only the first two
        // times are checked.
        EXPECT_EQ(U16(zip, extra + 2), 13u);
        EXPECT_EQ(zip[extra + 4], '\x07');
        EXPECT_EQ(U32(zip, extra + 5), static_cast<std::uint32_t>(info.st_mtime));
        EXPECT_EQ(U32(zip, extra + 9), static_cast<std::uint32_t>(info.st_atime));
        // Data starts after the 4-byte field header and the 13-byte body, at extra + 17.
        const std::string data = zip.substr(extra + 17, csize);
        EXPECT_TRUE((s.method == 0 ? data : Inflate(data, s.content.size())) == s.content);
        at = extra + 17 + csize;  // no descriptor: the next record starts right here
    }
    // Start of the central directory, checked later against the end record.
    const std::size_t directory = at;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const Source& s = sources[i];
        SCOPED_TRACE(s.storedName);
        const std::size_t local = headerOffsets[i];
        ASSERT_EQ(U32(zip, at), 0x02014B50u);
        // Version-made-by is fixed at 0x0B17, unlike the version 20 needed in the local header.
        EXPECT_EQ(U16(zip, at + 4), 0x0B17u);
        // Central offsets 6..29 mirror local offsets 4..27: version needed, flags, method, time,
        // date, CRC, both sizes and name length.
        EXPECT_EQ(zip.substr(at + 6, 24), zip.substr(local + 4, 24))
            << "same fields as the local header";
        const std::uint32_t n = U16(zip, at + 28);
        // Extra length 9 is the 4-byte header plus the flag byte and one 4-byte time.
        EXPECT_EQ(U16(zip, at + 30), 9u);
        EXPECT_EQ(U32(zip, at + 32), 0u);  // comment length and disk number
        // Internal attributes.
        EXPECT_EQ(U16(zip, at + 36), 0u);
        // External attributes; only read-only sources get the first value.
        EXPECT_EQ(U32(zip, at + 38), s.readOnly ? 0x81000021u : 0x81800020u);
        EXPECT_EQ(U32(zip, at + 42), local);
        EXPECT_EQ(zip.substr(at + 46, n), s.storedName);
        // The flag byte stays 7 even though only one time follows, copied from offset 5 of the
        // local extra body.
        EXPECT_EQ(zip.substr(at + 46 + n, 9),
                  std::string("UT\x05\0\x07", 5) + zip.substr(local + 30 + n + 5, 4))
            << "the modification time only";
        at += 46 + n + 9;
    }
    // The 22-byte end record closes the file with nothing after it.
    ASSERT_EQ(zip.size(), at + 22);
    EXPECT_EQ(U32(zip, at), 0x06054B50u);
    EXPECT_EQ(U32(zip, at + 4), 0u);
    // Entries on this disk and entries in total.
    EXPECT_EQ(U16(zip, at + 8), sources.size());
    EXPECT_EQ(U16(zip, at + 10), sources.size());
    EXPECT_EQ(U32(zip, at + 12), at - directory);
    EXPECT_EQ(U32(zip, at + 16), directory);
    EXPECT_EQ(U16(zip, at + 20), 0u);

    // Independent readers accept the archive and every CRC in it.
    std::string report;
    // unzip -t decompresses every member and checks its CRC.
    EXPECT_EQ(RunCommand("unzip -t '" + out.string() + "'", &report), 0) << report;
    EXPECT_EQ(RunCommand("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                         "assert z.testzip() is None; print(len(z.infolist()))\" '" +
                             out.string() + "'",
                         &report),
              0)
        << report;
    // The script printed only the entry count, so the output is that count and a newline.
    EXPECT_EQ(report, std::to_string(sources.size()) + "\n");
    // A reader that trusts flag bit 11 shows the UTF-8 names as they were.
    EXPECT_EQ(RunCommand("python3 -c \"import sys, zipfile; "
                         "n = [i.filename for i in zipfile.ZipFile(sys.argv[1]).infolist()]; "
                         "assert 'caf\\u00e9.png' in n and '\\u20ac.xml' in n, n\" '" +
                             out.string() + "'",
                         &report),
              0)
        << report;
}

TEST_F(WriterTest, FoldersWithoutFilesGiveTheEmptyArchive) {
    // A 22-byte end record whose signature is followed by zeros for every count, size, offset and
    // comment length.
    const std::string emptyArchive("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
    std::filesystem::create_directories(src);
    ASSERT_TRUE(WritePackage(src, out));
    EXPECT_EQ(ReadFile(out), emptyArchive);
    // Nested empty folders still give no entry.
    std::filesystem::create_directories(src / "one" / "two");
    std::filesystem::create_directories(src / "three");
    ASSERT_TRUE(WritePackage(src, out));
    EXPECT_EQ(ReadFile(out), emptyArchive);
}

TEST_F(WriterTest, ExistingDestinationIsReplacedOnlyByAWholePackage) {
    // Two 300000-byte sources, so the archive can outgrow the 200000-byte limit.
    Put({"content.xml", "content.xml", PseudoText(300000), 8});
    Put({"x.gz", "x.gz", PseudoText(300000), 0});
    WriteFile(out, "older package");
    // A file size limit makes writing fail half-way, as a full disk would.
    const bool written = [&] {
        // The limit object lives only for the lambda's body; the second WritePackage call below
        // runs after it is destroyed.
        const FileSizeLimit limit(200000);
        return WritePackage(src, out);
    }();
    EXPECT_FALSE(written);
    // The failed write must leave the old bytes in place.
    EXPECT_EQ(ReadFile(out), "older package");
    // The listing holds only the old destination and the sources, so no partial output is left in
    // the directory.
    EXPECT_EQ(FilesBelow(dir.path()),
              (std::vector<std::string>{"MENDED_a.odf", "a.odf0/content.xml", "a.odf0/x.gz"}));

    ASSERT_TRUE(WritePackage(src, out));
    std::string report;
    EXPECT_EQ(RunCommand("unzip -tq '" + out.string() + "'", &report), 0) << report;
    // A destination whose parent folder does not exist makes WritePackage return false.
    EXPECT_FALSE(WritePackage(src, dir / "no-such-folder" / "MENDED_a.odf"));
}

TEST_F(WriterTest, ArchiveWriterStates) {
    Put({"a.xml", "a.xml", "a", 8});
    // Without Create, both AddFile and Close refuse with kBadArgument.
    ArchiveWriter none;
    EXPECT_EQ(none.AddFile("a.xml", src / "a.xml"), ZipResult::kBadArgument);
    EXPECT_EQ(none.Close(), ZipResult::kBadArgument);

    ArchiveWriter writer;
    ASSERT_EQ(writer.Create(out), ZipResult::kOk);
    EXPECT_EQ(writer.AddFile("", src / "a.xml"), ZipResult::kBadArgument);
    // 259 bytes is the longest name accepted; 260 is refused.
    EXPECT_EQ(writer.AddFile(std::string(260, 'n'), src / "a.xml"), ZipResult::kBadArgument);
    EXPECT_EQ(writer.AddFile(std::string(259, 'n'), src / "a.xml"), ZipResult::kOk);
    // A missing source fails only that member; later adds still succeed, and the listing holds
    // just two names.
    EXPECT_EQ(writer.AddFile("missing.xml", src / "missing.xml"), ZipResult::kCannotOpen);
    // Backslashes become forward slashes, as the listing below shows.
    EXPECT_EQ(writer.AddFile("Sub\\a.xml", src / "a.xml"), ZipResult::kOk);
    EXPECT_FALSE(std::filesystem::exists(out)) << "nothing at the destination before Close";
    EXPECT_EQ(writer.Close(), ZipResult::kOk);
    // After Close, every call returns kClosed.
    EXPECT_EQ(writer.AddFile("late.xml", src / "a.xml"), ZipResult::kClosed);
    EXPECT_EQ(writer.Close(), ZipResult::kClosed);
    std::string listing;
    EXPECT_EQ(RunCommand("unzip -Z1 '" + out.string() + "'", &listing), 0);
    EXPECT_EQ(listing, std::string(259, 'n') + "\nSub/a.xml\n");
}

}  // namespace
}  // namespace qff::test
