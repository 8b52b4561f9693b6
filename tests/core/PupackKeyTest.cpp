/*
 * Tests the package key helpers. The bundled 32-bit MurmurHash3 is checked against reference
 * vectors. pupackFileKey is the hash of the description bytes followed by the extension under a
 * seed. pupackScramble and pupackDescramble XOR each 32-bit little-endian word with a key chained
 * through the plain words and leave the last word as it was. parsePupackFileKeySeed accepts
 * decimal or hex text and leaves its output alone on failure. pupackFileKeySeed reads an
 * environment variable only once per process, so the tests that set that variable run in
 * death-test child processes.
 */
#include "package/PupackKey.h"
#include "ParluneConfig.h"
#include "toolkit/Diagnostics.h"

#include <murmurhash.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
TEST (MurmurHash3, MatchesThePublishedVectors)
{
    const struct
    {
        std::string input;
        std::uint32_t seed;
        std::uint32_t hash;
    } cases[] = {
        { "", 0, 0 },
        { "", 1, 0x514E28B7 },
        { "", 0xffffffff, 0x81F16F39 },
        { std::string ("\xff\xff\xff\xff", 4), 0, 0x76293B50 },
        { std::string ("\x21\x43\x65\x87", 4), 0, 0xF55B516B },
        { std::string ("\x21\x43\x65\x87", 4), 0x5082EDEE, 0x2362F9DE },
        { std::string ("\x21\x43\x65", 3), 0, 0x7E4A8634 },
        { std::string ("\x21\x43", 2), 0, 0xA0F7B07A },
        { std::string ("\x21", 1), 0, 0x72661CF4 },
        { std::string ("\0\0\0\0", 4), 0, 0x2362F9DE },
        { std::string ("\0\0\0", 3), 0, 0x85F0B427 },
        { std::string ("\0\0", 2), 0, 0x30F4C306 },
        { std::string ("\0", 1), 0, 0x514E28B7 },
        { "Hello, world!", 0x9747b28c, 0x24884CBA },
        { "\xcf\x80\xcf\x80\xcf\x80\xcf\x80\xcf\x80\xcf\x80\xcf\x80\xcf\x80", 0x9747b28c, 0xD58063C1 },
        { std::string (256, 'a'), 0x9747b28c, 0x37405BDC },
        { "abc", 0, 0xB3DD93FA },
        { "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 0, 0xEE925B90 },
        { "The quick brown fox jumps over the lazy dog", 0x9747b28c, 0x2FA826CD },
    };
    // Each case is hashed through the C interface, which writes its 32-bit result into a
    // one-element array.
    for (const auto& c : cases)
    {
        std::uint32_t out[1] = { 0 };
        lmmh_x86_32 (c.input.data(), unsigned (c.input.size()), c.seed, out);
        EXPECT_EQ (out[0], c.hash) << '"' << c.input << "\" seed " << c.seed;
    }
}

TEST (PupackFileKey, HashesTheDescriptionFollowedByTheExtension)
{
    const std::string text = "The quick brown fox jumps over the lazy ";
    // The description and the extension hash like one string: this text followed by "dog" gives
    // the same value as the whole sentence in the vector table under the same seed.
    EXPECT_EQ (pupackFileKey (text.data(), text.size(), "dog", 0x9747b28c), 0x2FA826CDu);
    // With both parts empty, the result equals the hash of the empty string under seed 1.
    EXPECT_EQ (pupackFileKey ("", 0, "", 1), 0x514E28B7u);

    const std::string json = "{\"formatVersion\":3}";
    // Changing the extension changes the key, and so does changing the seed by one.
    EXPECT_NE (pupackFileKey (json.data(), json.size(), ".gmm", 7),
               pupackFileKey (json.data(), json.size(), ".gvpf", 7));
    EXPECT_NE (pupackFileKey (json.data(), json.size(), ".gmm", 7),
               pupackFileKey (json.data(), json.size(), ".gmm", 8));
}

// Makes bytes that vary from one position to the next: byte 0 is 11, byte 1 is 48, and byte 7
// wraps around to 14.
std::vector<unsigned char> pattern (size_t length)
{
    std::vector<unsigned char> bytes (length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = (unsigned char) (i * 37 + 11);
    return bytes;
}

// Assembles four bytes in little-endian order, the same way the scramble tests read words.
std::uint32_t wordAt (const std::vector<unsigned char>& b, size_t offset)
{
    return std::uint32_t (b[offset]) | std::uint32_t (b[offset + 1]) << 8 | std::uint32_t (b[offset + 2]) << 16
           | std::uint32_t (b[offset + 3]) << 24;
}

TEST (PupackScramble, RoundTripsAndKeepsTheLastWordPlain)
{
    const std::uint32_t key = 0xdeadbeef;
    for (size_t length : { 0, 3, 4, 5, 8, 12, 4808 })
    {
        const auto plain = pattern (length);
        auto bytes = plain;
        pupackScramble (bytes.data(), bytes.size(), key);

        // Everything from the last full or partial word on stays as it was.
        const size_t scrambledWords = length > 4 ? (length - 1) / 4 : 0;
        for (size_t i = scrambledWords * 4; i < length; ++i)
            EXPECT_EQ (bytes[i], plain[i]) << "length " << length << " byte " << i;
        for (size_t w = 0; w < scrambledWords; ++w)
            EXPECT_NE (wordAt (bytes, w * 4), wordAt (plain, w * 4)) << "length " << length << " word " << w;

        pupackDescramble (bytes.data(), bytes.size(), key);
        // Descrambling with the same key must restore every length exactly, including the empty
        // one.
        EXPECT_EQ (bytes, plain) << "length " << length;
    }
}

TEST (PupackScramble, ChainsTheKeyThroughThePlainWords)
{
    // With both its top and bottom bits set, this key shows the rotation clearly: rotated left by
    // one, it becomes 0x00000003.
    const std::uint32_t key = 0x80000001;
    auto bytes = pattern (12);
    const auto plain = bytes;
    pupackScramble (bytes.data(), bytes.size(), key);

    const std::uint32_t p0 = wordAt (plain, 0), p1 = wordAt (plain, 4);
    const std::uint32_t rotated = (key << 1) | (key >> 31);
    EXPECT_EQ (wordAt (bytes, 0), p0 ^ key);
    // The second word's key is the first plain word XORed with the rotated key, so each key
    // depends on the plain text before it.
    EXPECT_EQ (wordAt (bytes, 4), p1 ^ (p0 ^ rotated));
    // Twelve bytes hold three words, and the third is the final one, so it stays plain.
    EXPECT_EQ (wordAt (bytes, 8), wordAt (plain, 8));
}

TEST (PupackFileKeySeed, ParsesDecimalAndHex)
{
    const struct
    {
        const char* text;
        bool valid;
        std::uint32_t seed;
    } cases[] = {
        { "0", true, 0 },
        { "4294967295", true, 0xffffffff },
        { "0x7a3c5e91", true, 0x7a3c5e91 },
        { "0XFFFFFFFF", true, 0xffffffff },
        { "007", true, 7 },
        { "4294967296", false, 0 },
        { "0x100000000", false, 0 },
        { "0x", false, 0 },
        { "", false, 0 },
        { "-1", false, 0 },
        { " 1", false, 0 },
        { "12a", false, 0 },
        { "0x1g", false, 0 },
        { "99999999999999999999999", false, 0 },
    };
    // Accepted forms: decimal up to 4294967295, hex with 0x or 0X, and leading zeros. Refused
    // forms: overflow, a bare prefix, empty text, a sign, leading space and trailing junk.
    for (const auto& c : cases)
    {
        // Preset to a known value so that a failed parse can be shown to leave the output
        // untouched.
        std::uint32_t seed = 12345;
        EXPECT_EQ (parsePupackFileKeySeed (c.text, seed), c.valid) << '"' << c.text << '"';
        EXPECT_EQ (seed, c.valid ? c.seed : 12345u) << '"' << c.text << '"';
    }
}

// The seed is read once per process, so each case runs in a fresh one.
class PupackFileKeySeedEnvironment : public ::testing::Test
{
protected:
    // The threadsafe style starts each death-test child as a fresh run of the test binary, so no
    // seed has been read yet when the child starts.
    void SetUp() override { GTEST_FLAG_SET (death_test_style, "threadsafe"); }
};

TEST_F (PupackFileKeySeedEnvironment, OverridesTheDefault)
{
    // The child sets the variable before the first read and exits with 0 only if that value is the
    // one used.
    EXPECT_EXIT (
        {
            setenv ("PARLUNE_PACKAGE_KEY_SEED", "0x12345678", 1);
            std::exit (pupackFileKeySeed() == 0x12345678u ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

// Collects everything the diagnostics sink receives inside the child process.
std::string captured;
void capture (orvik::diag::Stream, const char* text, void*) { captured += text; }

TEST_F (PupackFileKeySeedEnvironment, AnInvalidValueKeepsTheDefaultAndIsNeverPrinted)
{
    // The child passes only if something was reported, the rejected text appears nowhere in the
    // output, the parser also refuses that text, and the seed stays at the built-in default.
    EXPECT_EXIT (
        {
            setenv ("PARLUNE_PACKAGE_KEY_SEED", "12x34secret", 1);
            orvik::diag::setSink (capture, nullptr);
            const std::uint32_t seed = pupackFileKeySeed();
            std::uint32_t parsed = 0;
            const bool leaked = captured.find ("12x34secret") != std::string::npos;
            std::exit (! leaked && ! captured.empty() && ! parsePupackFileKeySeed ("12x34secret", parsed)
                               && seed == PARLUNE_DEFAULT_PACKAGE_KEY_SEED
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode (0), "");
}
} // namespace
