/*
 * Exercises the byte streams: MemData's seek, read, write and reserve rules over borrowed and
 * owned blocks, the typed big- and little-endian readers and writers, FileData's open modes, its
 * regular-file checks and close errors, and the endsWith helper. Each test builds its own stream,
 * so no state passes between tests. Within a test the position left by one call is where the next
 * read or write starts, which is why the typed-read tests seek back to 0 before each read. Errors
 * come back as codes such as errSeek or errShortRead, while the raw read and write return byte
 * counts.
 */
#include "toolkit/ErrorCode.h"
#include "toolkit/FileData.h"
#include "toolkit/MemData.h"

#include "tests/support/ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <limits>

using namespace orvik;

#if defined(__SANITIZE_ADDRESS__)
// Set to 1 when the GCC macro or the Clang address_sanitizer feature is present;
// AFailedAllocationKeepsTheData reads it to skip itself.
#define PARLUNE_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARLUNE_TEST_UNDER_ASAN 1
#endif
#endif
#ifndef PARLUNE_TEST_UNDER_ASAN
// Defaulting to 0 keeps the later #if well-formed when neither sanitizer check fired.
#define PARLUNE_TEST_UNDER_ASAN 0
#endif

namespace
{
// One seek call and its expected outcome; whence 0, 1 and 2 count from the start, the current
// position and the end, and position is what tell() must report afterwards.
struct SeekCase
{
    std::int64_t offset;
    int whence;
    int result;
    std::int64_t position;
};

TEST (MemData, SeekStaysInsideTheBlock)
{
    // Every case starts at 4 in a 10-byte block, so a refused seek shows as the position staying
    // at 4. A target is accepted only inside 0..10: 10 from the start and -4 from the current
    // position (4 - 4 = 0) pass, 11 and -5 fail; from the end, -1 gives 9, while +1 and -11 fall
    // outside. The int64 maximum from the current position, whose sum 4 + max would overflow, must
    // also be refused.
    const SeekCase cases[] = {
        { 10, 0, errNone, 10 }, { 11, 0, errSeek, 4 },
        { -1, 0, errSeek, 4 },  { -1, 2, errNone, 9 },
        { -11, 2, errSeek, 4 }, { 1, 2, errSeek, 4 },
        { 6, 1, errNone, 10 },  { -4, 1, errNone, 0 },
        { -5, 1, errSeek, 4 },  { std::numeric_limits<std::int64_t>::max(), 1, errSeek, 4 },
    };
    for (const auto& c : cases)
    {
        // A fresh block and stream per case, so one case's position cannot leak into the next.
        unsigned char block[10] = {};
        MemData data (block, 10, false);
        ASSERT_EQ (data.seek (4, 0), errNone);
        EXPECT_EQ (data.seek (c.offset, c.whence), c.result) << c.offset << " from " << c.whence;
        EXPECT_EQ (data.tell(), c.position) << c.offset << " from " << c.whence;
    }
}

TEST (MemData, ReadIsCutAtTheEndAndSizeKeepsThePosition)
{
    unsigned char block[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    MemData data (block, 10, false);
    ASSERT_EQ (data.seek (8, 0), errNone);
    // size() reports the whole block without moving the position, as the following tell() shows.
    EXPECT_EQ (data.size(), 10);
    EXPECT_EQ (data.tell(), 8);

    unsigned char out[100] = {};
    // Asking for 100 bytes at position 8 returns only the 2 left; a further read at the end
    // returns 0 rather than an error code.
    EXPECT_EQ (data.read (out, 100), 2);
    EXPECT_EQ (out[0], 8);
    EXPECT_EQ (out[1], 9);
    EXPECT_EQ (data.read (out, 100), 0);
}

TEST (Data, TypedReadsAssembleBytesInTheirOrder)
{
    unsigned char block[] = { 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0 };
    MemData data (block, sizeof (block), false);

    std::uint16_t u16 = 0;
    // Bytes 12 34 become 0x1234 big-endian and 0x3412 little-endian; each typed read advances the
    // position by its width, hence the seek back to 0.
    EXPECT_EQ (data.readBE16 (&u16), errNone);
    EXPECT_EQ (u16, 0x1234);
    data.seek (0, 0);
    EXPECT_EQ (data.readLE16 (&u16), errNone);
    EXPECT_EQ (u16, 0x3412);

    data.seek (0, 0);
    std::uint32_t u32 = 0;
    EXPECT_EQ (data.readBE32 (&u32), errNone);
    EXPECT_EQ (u32, 0x12345678u);
    data.seek (0, 0);
    EXPECT_EQ (data.readLE32 (&u32), errNone);
    EXPECT_EQ (u32, 0x78563412u);

    data.seek (0, 0);
    std::uint64_t u64 = 0;
    EXPECT_EQ (data.readBE64 (&u64), errNone);
    EXPECT_EQ (u64, 0x123456789abcdef0ull);
    data.seek (0, 0);
    EXPECT_EQ (data.readLE64 (&u64), errNone);
    EXPECT_EQ (u64, 0xf0debc9a78563412ull);

    data.seek (6, 0);
    std::int16_t s16 = 0;
    EXPECT_EQ (data.readBE16 (&s16), errNone);
    // Bytes de f0 read into a signed 16-bit value give 0xdef0 - 0x10000 = -8464.
    EXPECT_EQ (s16, std::int16_t (0xdef0));

    // A null result skips the bytes.
    data.seek (0, 0);
    // The cast selects the unsigned 32-bit overload; the four bytes are consumed, so read8 then
    // sees the fifth byte, 0x9a.
    EXPECT_EQ (data.readBE32 (static_cast<std::uint32_t*> (nullptr)), errNone);
    EXPECT_EQ (data.tell(), 4);
    std::uint8_t u8 = 0;
    EXPECT_EQ (data.read8 (&u8), errNone);
    EXPECT_EQ (u8, 0x9a);
}

TEST (Data, ShortAndClosedTypedReads)
{
    unsigned char block[] = { 0x12, 0x34 };
    MemData data (block, 2, false);
    data.seek (1, 0);
    std::uint16_t value = 0xaaaa;
    // At position 1 only one byte remains, so both byte orders fail and value keeps 0xaaaa.
    EXPECT_EQ (data.readBE16 (&value), errShortRead);
    data.seek (1, 0);
    EXPECT_EQ (data.readLE16 (&value), errShortRead);
    EXPECT_EQ (value, 0xaaaa);

    data.seek (0, 0);
    data.close();
    EXPECT_EQ (data.readBE16 (&value), errNotOpen);
    // After close the typed read reports errNotOpen and tell() is expected to give 0.
    EXPECT_EQ (data.tell(), 0);
}

TEST (Data, TypedWritesAreTheInverseOfTheReads)
{
    // A default-constructed MemData starts empty and grows its own buffer as it is written.
    MemData data;
    EXPECT_EQ (data.writeTag ("RIFF"), errNone);
    EXPECT_EQ (data.writeBE16 (std::uint16_t (0x1234)), errNone);
    // -2 written little-endian is fe ff ff ff, the two's-complement low byte first.
    EXPECT_EQ (data.writeLE32 (std::int32_t (-2)), errNone);
    EXPECT_EQ (data.writeBE64 (std::uint64_t (0x0102030405060708ull)), errNone);
    EXPECT_EQ (data.writeLE64 (std::int64_t (-3)), errNone);
    EXPECT_EQ (data.write8 (std::uint8_t (0xff)), errNone);
    // 4 + 2 + 4 + 8 + 8 + 1 = 27 bytes; the memcmp below checks only the first 18, the tag through
    // the big-endian 64-bit value.
    ASSERT_EQ (data.getLength(), 4 + 2 + 4 + 8 + 8 + 1);
    EXPECT_EQ (std::memcmp (data.getBuffer(), "RIFF\x12\x34\xfe\xff\xff\xff\x01\x02\x03\x04\x05\x06\x07\x08", 18), 0);

    data.seek (0, 0);
    std::uint32_t tag = 0;
    std::uint16_t be16 = 0;
    std::int32_t le32 = 0;
    std::uint64_t be64 = 0;
    std::int64_t le64 = 0;
    std::int8_t s8 = 0;
    EXPECT_EQ (data.readTag (&tag), errNone);
    // readTag puts the first tag byte in the most significant byte of the result.
    EXPECT_EQ (tag, 0x52494646u);
    EXPECT_EQ (data.readBE16 (&be16), errNone);
    EXPECT_EQ (be16, 0x1234);
    EXPECT_EQ (data.readLE32 (&le32), errNone);
    EXPECT_EQ (le32, -2);
    EXPECT_EQ (data.readBE64 (&be64), errNone);
    EXPECT_EQ (be64, 0x0102030405060708ull);
    EXPECT_EQ (data.readLE64 (&le64), errNone);
    EXPECT_EQ (le64, -3);
    EXPECT_EQ (data.read8 (&s8), errNone);
    // The 0xff written by write8 reads back as -1 into a signed byte.
    EXPECT_EQ (s8, -1);
}

TEST (MemData, WritesGrowAnOwnedBufferAndOverwriteInPlace)
{
    MemData data;
    EXPECT_EQ (data.write ("abcdef", 6), 6);
    EXPECT_EQ (data.seek (2, 0), errNone);
    // Overwriting in place at 2 keeps the length at 6; the position is then 4, so the next 4-byte
    // write replaces e and f and adds 2 bytes, giving length 8.
    EXPECT_EQ (data.write ("XY", 2), 2);
    EXPECT_EQ (data.getLength(), 6);
    EXPECT_EQ (data.write ("ZZZZ", 4), 4);
    ASSERT_EQ (data.getLength(), 8);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (data.getBuffer()), 8), "abXYZZZZ");
}

TEST (MemData, BorrowedBlocksNeverGrowOrMove)
{
    char block[6] = { 'a', 'b', 'c', 'd', 'e', 'f' };
    MemData data (block, 4, false);
    data.seek (2, 0);
    // The block handed over is 4 of the array's 6 bytes; at position 2 only 2 bytes fit, so the
    // write comes up short and block[4] keeps 'e'.
    EXPECT_LT (data.write ("123", 3), 3);
    EXPECT_EQ (block[4], 'e');
    // A borrowed block refuses both growing and exact shrinking with errState, and its pointer and
    // length stay as given.
    EXPECT_EQ (data.reserve (100, false), errState);
    EXPECT_EQ (data.reserve (2, true), errState);
    EXPECT_EQ (data.getBuffer(), reinterpret_cast<unsigned char*> (block));
    EXPECT_EQ (data.getLength(), 4);
}

TEST (MemData, Reserve)
{
    MemData data;
    data.write ("abcdef", 6);
    // A non-exact reserve below the current length of 6 is refused and leaves the data alone.
    EXPECT_EQ (data.reserve (3, false), errState);
    EXPECT_EQ (data.getLength(), 6);
    EXPECT_EQ (data.reserve (64, false), errNone);
    EXPECT_EQ (data.getCapacity(), 64);
    EXPECT_EQ (data.reserve (32, false), errNone);
    // A smaller non-exact reserve never shrinks the 64 bytes already reserved.
    EXPECT_EQ (data.getCapacity(), 64);

    // An exact reserve below the length cuts the data and the position.
    EXPECT_EQ (data.reserve (4, true), errNone);
    EXPECT_EQ (data.getLength(), 4);
    EXPECT_EQ (data.tell(), 4);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (data.getBuffer()), 4), "abcd");
    // A negative size is refused with errBadArgument.
    EXPECT_EQ (data.reserve (-1, true), errBadArgument);
}

TEST (MemData, AFailedAllocationKeepsTheData)
{
#if PARLUNE_TEST_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer reports impossible allocations instead of failing them";
#endif
    MemData data;
    data.write ("abcdef", 6);
    // 2^62 bytes cannot be allocated, so reserve must fail and leave the buffer usable.
    const std::int64_t impossible = std::int64_t (1) << 62;
    EXPECT_EQ (data.reserve (impossible, false), errNoMemory);
    data.seek (0, 2);
    EXPECT_EQ (data.write ("x", 1), 1);
    // After the append the position is 7; 7 + 2^62 - 4 lies far past the length of 7, so the seek
    // fails and nothing changes.
    EXPECT_EQ (data.seek (impossible - 4, 1), errSeek);
    EXPECT_EQ (data.getLength(), 7);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (data.getBuffer()), 7), "abcdefx");
}

TEST (FileData, OpenModesAndAClosedFile)
{
    testsupport::TempDir dir;
    const std::string path = (dir / "file.bin").string();

    FileData file;
    // A missing parent folder and a folder path, for reading and for writing, all fail to open.
    EXPECT_EQ (file.open ((dir / "missing" / "x").c_str(), FileData::readFlag), errOpenFile);
    EXPECT_FALSE (file.isOpen());
    EXPECT_EQ (file.open (dir.path.c_str(), FileData::readFlag), errOpenFile);
    EXPECT_FALSE (file.isOpen());
    EXPECT_EQ (file.open (dir.path.c_str(), FileData::writeFlag), errOpenFile);
    EXPECT_FALSE (file.isOpen());
    // Nothing dereferences the missing handle.
    std::uint32_t value = 0;
    // On the unopened object the raw calls return 0 or -1, while the typed read reports errNotOpen
    // and the typed write reports errShortWrite.
    EXPECT_EQ (file.seek (0, 0), errSeek);
    EXPECT_EQ (file.read (&value, 4), 0);
    EXPECT_EQ (file.write (&value, 4), 0);
    EXPECT_EQ (file.tell(), -1);
    EXPECT_EQ (file.flush(), errNotOpen);
    EXPECT_EQ (file.readLE32 (&value), errNotOpen);
    EXPECT_EQ (file.writeLE32 (value), errShortWrite);
    // Closing an object that is not open still succeeds, as does the second close below.
    EXPECT_EQ (file.close(), errNone);

    ASSERT_EQ (file.open (path.c_str(), FileData::writeFlag), errNone);
    EXPECT_EQ (file.writeBE32 (std::uint32_t (0x01020304)), errNone);
    EXPECT_EQ (file.flush(), errNone);
    // After the flush, size() sees the 4 bytes written.
    EXPECT_EQ (file.size(), 4);
    EXPECT_EQ (file.close(), errNone);
    EXPECT_EQ (file.close(), errNone);

    // Reading and writing together keeps the contents.
    ASSERT_EQ (file.open (path.c_str(), FileData::readFlag | FileData::writeFlagAlt), errNone);
    EXPECT_EQ (file.seek (0, 2), errNone);
    EXPECT_EQ (file.write8 (std::uint8_t (5)), errNone);
    EXPECT_EQ (file.seek (0, 0), errNone);
    EXPECT_EQ (file.readBE32 (&value), errNone);
    EXPECT_EQ (value, 0x01020304u);
    EXPECT_EQ (file.close(), errNone);
    EXPECT_EQ (testsupport::readFile (path), std::string ("\x01\x02\x03\x04\x05", 5));

    // Writing alone truncates; reading alone cannot write.
    ASSERT_EQ (file.open (path.c_str(), FileData::writeFlagAlt), errNone);
    EXPECT_EQ (file.close(), errNone);
    EXPECT_EQ (testsupport::readFile (path), "");
    ASSERT_EQ (file.open (path.c_str(), FileData::readFlag), errNone);
    // A read-only file accepts no bytes; getPath returns the path as it was passed.
    EXPECT_EQ (file.write ("x", 1), 0);
    EXPECT_EQ (file.getPath(), path);
}

// nonRegularFileKind follows symlinks, so the link to the FIFO reports a FIFO and the link to the
// file reports nothing.
TEST (FileData, ReadingOpensOnlyRegularFiles)
{
    // A FIFO would block the open for ever; the others are no archive either.
    testsupport::TempDir dir;
    const std::string regular = (dir / "file.bin").string();
    const std::string fifo = (dir / "fifo").string();
    testsupport::writeFile (regular, "abc");
    ASSERT_EQ (mkfifo (fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink (fifo, dir / "link-to-fifo");
    std::filesystem::create_symlink (regular, dir / "link-to-file");

    const struct
    {
        std::string path;
        const char* kind;
    } cases[] = {
        { regular, nullptr },
        { (dir / "link-to-file").string(), nullptr },
        { fifo, "a FIFO" },
        { (dir / "link-to-fifo").string(), "a FIFO" },
        { dir.path.string(), "a folder" },
        { "/dev/null", "a character device" },
        { (dir / "missing").string(), nullptr },
    };
    for (const auto& c : cases)
    {
        // A missing path has no kind either, so readability also needs the file to exist.
        const bool readable = c.kind == nullptr && std::filesystem::exists (c.path);
        EXPECT_STREQ (nonRegularFileKind (c.path.c_str()), c.kind) << c.path;
        // The int cast gives both initializer-list elements the same type; non-regular files are
        // refused even when writing is requested too.
        for (int flags : { int (FileData::readFlag), FileData::readFlag | FileData::writeFlag })
        {
            FileData file;
            EXPECT_EQ (file.open (c.path.c_str(), flags), readable ? errNone : errOpenFile) << c.path;
            EXPECT_EQ (file.isOpen(), readable) << c.path;
        }
        // openRegularFileForReading hands back a raw descriptor that the caller must close.
        const int fd = openRegularFileForReading (c.path.c_str());
        EXPECT_EQ (fd >= 0, readable) << c.path;
        if (fd >= 0)
        {
            // The descriptor blocks as usual again.
            EXPECT_EQ (fcntl (fd, F_GETFL) & O_NONBLOCK, 0);
            close (fd);
        }
    }

    // sameFile resolves the symlink to the same file; a different file or a missing path gives
    // false.
    EXPECT_TRUE (sameFile (regular.c_str(), (dir / "link-to-file").c_str()));
    EXPECT_FALSE (sameFile (regular.c_str(), fifo.c_str()));
    EXPECT_FALSE (sameFile (regular.c_str(), (dir / "missing").c_str()));
}

TEST (FileData, AFailedCloseIsReported)
{
    FileData file;
    if (file.open ("/dev/full", FileData::writeFlag) != errNone)
        GTEST_SKIP() << "/dev/full is not available";
    EXPECT_EQ (file.write ("abc", 3), 3);
    // /dev/full accepts the 3 bytes at write time, the failure surfaces at close, and the object
    // ends up closed anyway.
    EXPECT_EQ (file.close(), errCloseFile);
    EXPECT_FALSE (file.isOpen());
}

TEST (Strings, EndsWith)
{
    const struct
    {
        const char* text;
        const char* suffix;
        bool expected;
    } cases[] = {
        { "a.gmm", ".intragmm", false },
        { "a.gmm", "", true },
        { "", "", true },
        { "16000.gmm", ".gmm", true },
        { "16000.gmm", "16000.gmm", true },
        { "gmm", ".gmm", false },
        { "x.GMM", ".gmm", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (endsWith (c.text, c.suffix), c.expected) << c.text << " / " << c.suffix;
}
} // namespace
