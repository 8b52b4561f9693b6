/*
 * Tests the Tar reader and writer against in-memory, sparse, file-backed and failing streams.
 * Archives come from makeArchive or from hand-built header blocks, are indexed with open, and are
 * read back one entry at a time. The tests check the block layout, the header checksum, size and
 * count caps, the required order of calls, and how a stream's close failure is reported. Where GNU
 * tar or python3 is installed, archives are also cross-checked in both directions: this reader
 * opens GNU tar's output, and those tools list what the writer produced.
 */
#include "toolkit/Tar.h"
#include "toolkit/ErrorCode.h"
#include "toolkit/FileData.h"
#include "toolkit/MemData.h"

#include "tests/support/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>

using namespace orvik;
using testsupport::Entries;
using testsupport::makeArchive;

namespace
{
// The ustar block size: every header, each entry's padded data and the end marker are whole
// multiples of it.
constexpr int block = 512;

struct Index
{
    int result;
    std::vector<std::pair<std::string, std::int64_t>> entries;
};

// Opens a reader over the bytes and records each entry's name and size. Entries are collected even
// after a failed open, so the layout cases can check that nothing was listed.
Index indexOf (const std::string& bytes)
{
    MemData data (const_cast<char*> (bytes.data()), std::int64_t (bytes.size()), false);
    Tar tar (&data, false);
    // open's result is stored before the loop, so getEntryCount reflects the state after open,
    // whether it succeeded or failed.
    Index index { tar.open(), {} };
    for (int i = 0; i < tar.getEntryCount(); ++i)
        index.entries.emplace_back (std::string (tar.getEntry (i).getName(), size_t (tar.getEntry (i).getNameLength())),
                                    tar.getEntry (i).size);
    return index;
}

// Follows the reader's required order: open, seekEntry, read, finishEntry. CallOrderAndArguments
// shows that a read before seekEntry gives errState.
std::string readEntry (const std::string& bytes, int index)
{
    MemData data (const_cast<char*> (bytes.data()), std::int64_t (bytes.size()), false);
    Tar tar (&data, false);
    EXPECT_EQ (tar.open(), errNone);
    EXPECT_EQ (tar.seekEntry (index), errNone);
    // Right after seekEntry, bytesLeft is the whole entry size, so the buffer holds exactly the
    // entry.
    std::string out (size_t (tar.bytesLeft()), '\0');
    EXPECT_EQ (tar.read (out.data(), std::int64_t (out.size())), errNone);
    EXPECT_EQ (tar.finishEntry(), errNone);
    return out;
}

// A header block as an older or foreign archiver might write it.
std::string header (const std::string& name, std::int64_t size, const char* magic = "ustar", bool signedSum = false)
{
    // Fields sit at fixed ustar offsets: the name at 0, the size at 124, the checksum at 148 and
    // the magic at 257. Everything else stays zero.
    std::string h (block, '\0');
    std::memcpy (h.data(), name.data(), name.size());
    char field[16];
    // Writes eleven octal digits, leaving the field's twelfth byte zero. For example, a size of
    // 2000 becomes "00000003720".
    std::snprintf (field, sizeof (field), "%011llo", (unsigned long long) size);
    std::memcpy (h.data() + 124, field, 11);
    std::memcpy (h.data() + 257, magic, std::strlen (magic));
    // The checksum is the byte sum of the whole block, with the eight checksum bytes counted as
    // spaces.
    int sum = 0;
    for (int i = 0; i < block; ++i)
    {
        const char c = (i >= 148 && i < 156) ? ' ' : h[size_t (i)];
        // With signedSum, bytes above 0x7f add negative values, so a header with non-ASCII bytes
        // gets a different sum from the unsigned one.
        sum += signedSum ? int (static_cast<signed char> (c)) : int (static_cast<unsigned char> (c));
    }
    // Six octal digits masked to 18 bits. snprintf's terminating zero is the seventh copied byte,
    // and byte 155 becomes a space: digits, NUL, space.
    std::snprintf (field, sizeof (field), "%06o", unsigned (sum) & 0777777);
    std::memcpy (h.data() + 148, field, 7);
    h[155] = ' ';
    return h;
}

// Two of these blocks form the end marker the reader demands.
std::string zeros (int blocks) { return std::string (size_t (blocks) * block, '\0'); }

TEST (Tar, WrittenEntriesIndexAndReadBack)
{
    const Entries written = { { "model.json", "{}" },
                              { "dir/exact.bin", std::string (512, 'x') },
                              { "empty", "" },
                              { "tail.bin", std::string (513, 'y') } };
    const std::string bytes = makeArchive (written);
    // Header + one block, header + one block, header, header + two blocks, end marker.
    EXPECT_EQ (bytes.size(), size_t (block * (2 + 2 + 1 + 3 + 2)));
    // A 512-byte entry leaves no padding: the next header follows directly.
    EXPECT_EQ (bytes.compare (4 * block, 5, "empty"), 0);

    // Each entry is read back through a fresh reader, so reading entry i does not depend on
    // earlier entries having been read.
    const Index index = indexOf (bytes);
    ASSERT_EQ (index.result, errNone);
    ASSERT_EQ (index.entries.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i)
    {
        EXPECT_EQ (index.entries[i].first, written[i].first);
        EXPECT_EQ (index.entries[i].second, std::int64_t (written[i].second.size()));
        EXPECT_EQ (readEntry (bytes, int (i)), written[i].second);
    }
}

TEST (Tar, LayoutChecks)
{
    // A header for a three-byte entry plus one data block: "abc" followed by 509 zero bytes.
    const std::string one = header ("a", 3) + std::string ("abc") + std::string (509, '\0');
    const struct
    {
        const char* what;
        std::string bytes;
        int result;
        size_t entries;
    } cases[] = {
        { "empty stream", "", errNone, 0 },
        { "two zero blocks", zeros (2), errNone, 0 },
        { "one zero block", zeros (1), errFormat, 0 },
        { "three zero blocks", zeros (3), errFormat, 0 },
        { "entry with its end marker", one + zeros (2), errNone, 1 },
        { "entry without end marker", one, errFormat, 0 },
        { "entry with one zero block", one + zeros (1), errFormat, 0 },
        { "entry with three zero blocks", one + zeros (3), errFormat, 0 },
        { "entry padded to a record", one + zeros (17), errFormat, 0 },
        { "size not a block multiple", one + zeros (2) + "x", errFormat, 0 },
        { "entry running past the end", header ("a", 2000) + zeros (2), errFormat, 0 },
        { "garbage after the marker", one + zeros (1) + header ("b", 0), errFormat, 0 },
        { "old magic with a space", header ("a", 3, "ustar ") + one.substr (block) + zeros (2), errNone, 1 },
        { "no magic", header ("a", 3, "") + one.substr (block) + zeros (2), errFormat, 0 },
    };
    // Taken together, the cases show that the archive must end right after exactly two zero
    // blocks. One or three blocks, 17 blocks of record padding (19 blocks in all, one short of a
    // 20-block record), or any trailing byte are each a format error, and a failed open lists no
    // entries.
    for (const auto& c : cases)
    {
        const Index index = indexOf (c.bytes);
        EXPECT_EQ (index.result, c.result) << c.what;
        EXPECT_EQ (index.entries.size(), c.entries) << c.what;
    }
}

// The name's UTF-8 bytes are above 0x7f, so only the unsigned sum matches what the reader
// computes.
TEST (Tar, ChecksumIsOverUnsignedBytes)
{
    const std::string data (10, 'd');
    const std::string name = "caf\xc3\xa9.bin";
    const std::string body = data + std::string (block - 10, '\0') + zeros (2);
    EXPECT_EQ (indexOf (header (name, 10) + body).result, errNone);
    EXPECT_EQ (indexOf (header (name, 10, "ustar", true) + body).result, errFormat);
}

// A size field of twelve spaces parses as an empty entry rather than a format error.
TEST (Tar, SpacesOnlySizeReadsAsZero)
{
    std::string h = header ("a", 0);
    std::memset (h.data() + 124, ' ', 12);
    // Re-sum after changing the field.
    TarContent::storeChecksum (reinterpret_cast<unsigned char*> (h.data()));
    const Index index = indexOf (h + zeros (2));
    ASSERT_EQ (index.result, errNone);
    EXPECT_EQ (index.entries.at (0).second, 0);
}

// Editing the name after summing makes the stored checksum stale, so open fails. storeChecksum
// must rewrite the field in the same six-digit, NUL, space form and with the same value as
// headerChecksum.
TEST (Tar, StoredChecksumIsSixOctalDigitsAZeroByteAndASpace)
{
    std::string h = header ("edited.bin", 3);
    h[0] = 'E';
    ASSERT_EQ (indexOf (h + std::string (block, 'x') + zeros (2)).result, errFormat);

    auto* bytes = reinterpret_cast<unsigned char*> (h.data());
    TarContent::storeChecksum (bytes);
    char expected[8];
    std::snprintf (expected, sizeof (expected), "%06o", Tar::headerChecksum (bytes));
    EXPECT_EQ (h.substr (148, 8), std::string (expected, 6) + std::string (1, '\0') + " ");
    const Index index = indexOf (h + std::string (block, 'x') + zeros (2));
    ASSERT_EQ (index.result, errNone);
    EXPECT_EQ (index.entries.at (0), (std::pair<std::string, std::int64_t> { "Edited.bin", 3 }));
}

// A stream of any length that holds only a few blocks; the rest reads as zeros.
class SparseData : public Data
{
public:
    // Marks the stream as already open, so Tar can read from it without an open call on the
    // stream.
    explicit SparseData (std::int64_t length)
        : length (length)
    {
        openFlag = true;
    }
    // Byte strings keyed by offset; any byte not covered by them reads as zero.
    std::map<std::int64_t, std::string> blocks;

    // whence 0 counts from the start, 1 from the current position, and anything else from the end.
    // Targets outside 0..length fail with errSeek and leave the position unchanged.
    int seek (std::int64_t offset, int whence) override
    {
        const std::int64_t target = (whence == 0 ? 0 : whence == 1 ? position : length) + offset;
        if (target < 0 || target > length)
            return errSeek;
        position = target;
        return errNone;
    }
    // Clamps the read at the end, zero-fills it, then overlays every stored byte that falls inside
    // the window. This lets tests describe gigabyte archives with a single header.
    std::int64_t read (void* destination, std::int64_t count) override
    {
        count = std::min (count, length - position);
        auto* out = static_cast<char*> (destination);
        std::memset (out, 0, size_t (count));
        for (const auto& [offset, bytes] : blocks)
            for (std::int64_t i = 0; i < std::int64_t (bytes.size()); ++i)
                if (offset + i >= position && offset + i < position + count)
                    out[offset + i - position] = bytes[size_t (i)];
        position += count;
        return count;
    }
    std::int64_t write (const void*, std::int64_t) override { return 0; }
    std::int64_t tell() override { return position; }

private:
    std::int64_t length;
    std::int64_t position = 0;
};

// Each archive length is the entry plus its header and the two-block end marker, so only the size
// checks can fail. The 2^32 case would read as zero if the size were held in 32 bits. 077777777777
// is the largest eleven-digit octal value, and it also runs past the end of its archive.
TEST (Tar, SizesBeyondThirtyTwoBitsAndTheCapsAreFormatErrors)
{
    const std::int64_t mib = 1 << 20;
    const struct
    {
        const char* what;
        std::int64_t archive;
        std::int64_t entry;
        int result;
    } cases[] = {
        { "entry at the cap", Tar::maxEntrySize + 3 * block, Tar::maxEntrySize, errNone },
        { "entry above the cap", 300 * mib + 3 * block, 300 * mib, errFormat },
        { "entry that wraps 32 bits", (std::int64_t (1) << 32) + 3 * block, std::int64_t (1) << 32, errFormat },
        { "archive above 2 GiB", (std::int64_t (3) << 30), 1024, errFormat },
        { "largest octal size", 1024 + 3 * block, 077777777777LL, errFormat },
    };
    for (const auto& c : cases)
    {
        SparseData data (c.archive);
        // Only the header is stored; the entry's data and the end marker read as zeros.
        data.blocks[0] = header ("big", c.entry);
        Tar tar (&data, false);
        EXPECT_EQ (tar.open(), c.result) << c.what;
    }
}

// Each empty entry takes one header block. So maxEntries plus one headers are refused, while
// truncating to exactly maxEntries blocks is accepted.
TEST (Tar, EntryCountCap)
{
    std::string bytes;
    for (int i = 0; i <= Tar::maxEntries; ++i)
        bytes += header ("e", 0);
    EXPECT_EQ (indexOf (bytes + zeros (2)).result, errFormat);
    bytes.resize (size_t (Tar::maxEntries) * block);
    EXPECT_EQ (indexOf (bytes + zeros (2)).entries.size(), size_t (Tar::maxEntries));
}

// The reader rejects a read before seekEntry, indices outside 0..count-1, a second seek while an
// entry is open, writing, and a second close. A read larger than the entry returns errNone and
// stops at the entry's end.
TEST (Tar, CallOrderAndArguments)
{
    const std::string bytes = makeArchive ({ { "a", "1" }, { "b", "22" } });
    MemData data (const_cast<char*> (bytes.data()), std::int64_t (bytes.size()), false);
    Tar tar (&data, false);
    ASSERT_EQ (tar.open(), errNone);
    // Zero-initialised, so the two bytes read stay NUL-terminated for the string comparison.
    char buffer[8] = {};
    EXPECT_EQ (tar.read (buffer, 1), errState);
    EXPECT_EQ (tar.seekEntry (2), errBadArgument);
    EXPECT_EQ (tar.seekEntry (-1), errBadArgument);
    ASSERT_EQ (tar.seekEntry (1), errNone);
    EXPECT_EQ (tar.seekEntry (0), errState);
    EXPECT_EQ (tar.write ("x", 1), errState);
    // Reads stop at the end of the entry.
    EXPECT_EQ (tar.read (buffer, 8), errNone);
    EXPECT_EQ (std::string (buffer), "22");
    EXPECT_EQ (tar.bytesLeft(), 0);
    EXPECT_EQ (tar.finishEntry(), errNone);
    EXPECT_EQ (tar.close(), errNone);
    EXPECT_EQ (tar.close(), errState);

    // The ustar name field holds 100 bytes: 100 characters are refused without adding an entry,
    // while 99 are accepted. A second beginEntry while one is open gives errState, and close
    // completes the open entry.
    MemData out;
    Tar writer (&out, false);
    ASSERT_EQ (writer.open(), errNone);
    EXPECT_EQ (writer.beginEntry (std::string (100, 'n').c_str()), errBadArgument);
    EXPECT_EQ (writer.getEntryCount(), 0);
    EXPECT_EQ (writer.beginEntry (std::string (99, 'n').c_str()), errNone);
    EXPECT_EQ (writer.beginEntry ("second"), errState);
    EXPECT_EQ (writer.close(), errNone);
    const std::string written (reinterpret_cast<const char*> (out.getBuffer()), size_t (out.getLength()));
    const Index index = indexOf (written);
    ASSERT_EQ (index.result, errNone);
    EXPECT_EQ (index.entries.at (0).first, std::string (99, 'n'));
}

TEST (Tar, FailedOpenClosesAnOwnedStream)
{
    // One byte is neither a header nor an end marker, so open fails. The close that follows
    // returns errState, showing that the failed open has already closed the owned stream.
    auto* data = new MemData();
    data->write ("x", 1);
    Tar tar (data, true);
    EXPECT_EQ (tar.open(), errFormat);
    EXPECT_EQ (tar.close(), errState);
}

// A stream whose close fails, as a file on a full disk does.
class FailingCloseData : public MemData
{
public:
    // Closes the memory as usual but reports the error a file on a full disk would.
    int close() override
    {
        MemData::close();
        return errCloseFile;
    }
};

TEST (Tar, CloseReportsTheFailureToCloseAnOwnedStream)
{
    // Tar owns the stream, so its close must pass the stream's close error through instead of
    // errNone.
    Tar tar (new FailingCloseData(), true);
    ASSERT_EQ (tar.open(), errNone);
    ASSERT_EQ (tar.beginEntry ("a"), errNone);
    ASSERT_EQ (tar.write ("abc", 3), errNone);
    EXPECT_EQ (tar.close(), errCloseFile);
}

TEST (Tar, WritingToAFullDiskFails)
{
    // Writes to /dev/full fail with no space left. Depending on buffering, the failure may appear
    // at any step, so the test only requires that some step reports it.
    auto* file = new FileData();
    if (file->open ("/dev/full", FileData::writeFlag) != errNone)
    {
        // Tar has not taken the stream yet, so it is deleted here.
        delete file;
        GTEST_SKIP() << "/dev/full is not available";
    }
    Tar tar (file, true);
    ASSERT_EQ (tar.open(), errNone);
    int result = tar.beginEntry ("a");
    if (result == errNone)
        result = tar.write ("abc", 3);
    if (result == errNone)
        result = tar.finishEntry();
    const int closed = tar.close();
    EXPECT_TRUE (result != errNone || closed != errNone);
}

// Cross-checks with other ustar implementations.

bool haveCommand (const char* name)
{
    // The shell's command -v exits with status 0 only when the name resolves.
    return testsupport::run (std::string ("command -v ") + name + " >/dev/null 2>&1").first == 0;
}

// With -b1, GNU tar writes one-block records, so the archive ends right after the end marker. By
// default it pads to 20-block records of 10240 bytes, which this reader refuses, as in
// LayoutChecks.
TEST (TarInterop, GnuTarSingleBlockRecordsOpenAndDefaultRecordsAreRefused)
{
    if (! haveCommand ("tar"))
        GTEST_SKIP() << "GNU tar is not installed";
    testsupport::TempDir dir;
    std::filesystem::create_directories (dir / "in" / "sub");
    testsupport::writeFile (dir / "in" / "model.json", "{\"a\":1}");
    testsupport::writeFile (dir / "in" / "sub" / "block.bin", std::string (512, 'b'));
    testsupport::writeFile (dir / "in" / "empty", "");

    const std::string in = (dir / "in").string();
    const std::string single = (dir / "single.tar").string(), padded = (dir / "padded.tar").string();
    ASSERT_EQ (
        testsupport::run ("tar --format=ustar -b1 -cf '" + single + "' -C '" + in + "' model.json sub/block.bin empty")
            .first,
        0);
    ASSERT_EQ (
        testsupport::run ("tar --format=ustar -cf '" + padded + "' -C '" + in + "' model.json sub/block.bin empty")
            .first,
        0);

    const std::string bytes = testsupport::readFile (single);
    const Index index = indexOf (bytes);
    ASSERT_EQ (index.result, errNone);
    ASSERT_EQ (index.entries.size(), 3u);
    EXPECT_EQ (index.entries[0], std::make_pair (std::string ("model.json"), std::int64_t (7)));
    EXPECT_EQ (index.entries[1], std::make_pair (std::string ("sub/block.bin"), std::int64_t (512)));
    EXPECT_EQ (index.entries[2], std::make_pair (std::string ("empty"), std::int64_t (0)));
    EXPECT_EQ (readEntry (bytes, 0), "{\"a\":1}");
    EXPECT_EQ (readEntry (bytes, 1), std::string (512, 'b'));

    const std::string paddedBytes = testsupport::readFile (padded);
    EXPECT_EQ (paddedBytes.size() % 10240, 0u);
    EXPECT_EQ (indexOf (paddedBytes).result, errFormat);
}

TEST (TarInterop, OurArchivesListWithGnuTarAndPython)
{
    testsupport::TempDir dir;
    const Entries written = { { "model.json", "{\"version\":2}" },
                              { "44100.gmm", std::string (1000, '\x7f') },
                              { "exact", std::string (512, 'e') } };
    const std::string path = (dir / "out.tar").string();

    // Tar takes ownership of the file. The inner scope ends the writer before other tools read the
    // file.
    auto* file = new FileData();
    ASSERT_EQ (file->open (path.c_str(), FileData::writeFlag), errNone);
    {
        Tar tar (file, true);
        ASSERT_EQ (tar.open(), errNone);
        for (const auto& [name, data] : written)
        {
            ASSERT_EQ (tar.beginEntry (name.c_str()), errNone);
            ASSERT_EQ (tar.write (data.data(), std::int64_t (data.size())), errNone);
            ASSERT_EQ (tar.finishEntry(), errNone);
        }
        ASSERT_EQ (tar.close(), errNone);
    }

    if (haveCommand ("tar"))
    {
        // GNU tar's verbose listing is split on whitespace into mode, owner/group, size, date,
        // time and name. The owner/group field shows "archiver" for both.
        const auto [status, listing] = testsupport::run ("tar -tvf '" + path + "' 2>&1");
        EXPECT_EQ (status, 0) << listing;
        std::istringstream lines (listing);
        std::string line;
        size_t i = 0;
        for (; std::getline (lines, line) && i < written.size(); ++i)
        {
            // -rwxrwxrwx archiver/archiver 13 2026-01-01 00:00 model.json
            std::istringstream fields (line);
            std::string mode, owner, size, day, time, name;
            fields >> mode >> owner >> size >> day >> time >> name;
            EXPECT_EQ (owner, "archiver/archiver");
            EXPECT_EQ (size, std::to_string (written[i].second.size()));
            EXPECT_EQ (name, written[i].first);
        }
        // The loop stops after as many lines as entries, so a short listing leaves i too small.
        EXPECT_EQ (i, written.size()) << listing;
    }

    if (haveCommand ("python3"))
    {
        // Python prints each member's name, header size, whether it is a regular file, and the
        // length actually extracted, one member per line.
        const auto [status, listing] = testsupport::run (
            "python3 -c \"import tarfile,sys,hashlib\n"
            "with tarfile.open(sys.argv[1]) as t:\n"
            "  for m in t.getmembers(): print(m.name, m.size, m.isfile(), len(t.extractfile(m).read()))\" '"
            + path + "' 2>&1");
        EXPECT_EQ (status, 0) << listing;
        std::string expected;
        for (const auto& [name, data] : written)
            expected += name + " " + std::to_string (data.size()) + " True " + std::to_string (data.size()) + "\n";
        EXPECT_EQ (listing, expected);
    }
}
} // namespace
