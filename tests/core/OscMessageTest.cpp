// The check every remote-control datagram passes before the receiver looks at its address.
#include "toolkit/OscMessage.h"

#include "tests/support/OscDatagrams.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

using testsupport::oscMessage;

namespace
{
// The address the parser reads, from a heap block of exactly the datagram's size, so that the
// sanitizers see any read past its end.
std::optional<std::string> addressOf (const std::string& datagram)
{
    std::vector<char> exact (datagram.begin(), datagram.end());
    std::string_view address;
    if (! orvik::readOscMessageAddress (exact.data(), exact.size(), address))
        return std::nullopt;
    // The address is a view into the buffer, not a copy: it must lie wholly inside it, and it is
    // copied into a string before the buffer is freed on return.
    EXPECT_GE (address.data(), exact.data());
    EXPECT_LE (address.data() + address.size(), exact.data() + exact.size());
    return std::string (address);
}

// Builds raw bytes from integers, for big-endian sizes and bytes that are not text; values above
// 127 wrap into char.
std::string bytes (std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out.push_back (char (v));
    return out;
}

TEST (OscMessage, WellFormedMessagesGiveTheirAddressAndEverythingElseIsDropped)
{
    // Cases start from oscMessage output and then cut or extend it. For example, /VOICE3 with tag
    // ,i fills 12 bytes before its integer, so cutting at 12 leaves the integer missing. Appending
    // four zero bytes instead leaves bytes after the arguments. A blob size of 256 runs past the
    // end, and ff ff ff fc read as a signed 32-bit size is -4.
    const struct
    {
        const char* what;
        std::string datagram;
        const char* address; // null: dropped
    } cases[] = {
        { "address only", oscMessage ("/VOICE3"), "/VOICE3" },
        { "address of four bytes padded by a whole word", oscMessage ("/MUT"), "/MUT" },
        { "no arguments", oscMessage ("/MUTEON", ""), "/MUTEON" },
        { "every fixed-size kind", oscMessage ("/VOICE1", "ifcrmhtd"), "/VOICE1" },
        { "strings and a blob", oscMessage ("/VOICE2", "sSb"), "/VOICE2" },
        { "flags and a nested array", oscMessage ("/VOICE4", "TFNI[i[f]]"), "/VOICE4" },
        { "UTF-8 address", oscMessage ("/\xe5\xa3\xb0/\xf0\x9f\x8e\xa4"), "/\xe5\xa3\xb0/\xf0\x9f\x8e\xa4" },
        { "empty", "", nullptr },
        { "not a multiple of four", oscMessage ("/VOICE3") + "x", nullptr },
        { "no leading slash", oscMessage ("VOICE3"), nullptr },
        { "bundle", oscMessage ("#bundle") + std::string (8, '\0') + bytes ({ 0, 0, 0, 8 }) + oscMessage ("/VOICE1"),
          nullptr },
        { "address never terminated", "/VOICE12", nullptr },
        { "padding not zero", std::string ("/VOICE3\0/abc", 12), nullptr },
        { "overlong slash in the address", oscMessage ("/a\xc0\xaf"), nullptr },
        { "surrogate in the address", oscMessage ("/\xed\xa0\x80"), nullptr },
        { "stray continuation byte", oscMessage ("/\x80"), nullptr },
        { "sequence cut short", oscMessage ("/ab\xe2\x80"), nullptr },
        { "beyond U+10FFFF", oscMessage ("/\xf4\x90\x80\x80"), nullptr },
        { "byte 0xff", oscMessage ("/\xff"), nullptr },
        { "tags without the comma", oscMessage ("/VOICE3") + oscMessage ("i").substr (1) + std::string (4, '\0'),
          nullptr },
        { "tags never terminated", oscMessage ("/VOICE3") + ",iii", nullptr },
        { "unknown tag", oscMessage ("/VOICE3", "iq"), nullptr },
        { "argument missing", oscMessage ("/VOICE3", "i").substr (0, 12), nullptr },
        { "eight-byte argument cut to four", oscMessage ("/VOICE3", "d").substr (0, 16), nullptr },
        { "bytes after the arguments", oscMessage ("/VOICE3", "i") + std::string (4, '\0'), nullptr },
        { "bytes after an address without tags", oscMessage ("/VOICE3") + "abcd", nullptr },
        { "string argument never terminated", oscMessage ("/VOICE3") + oscMessage (",s") + "abcd", nullptr },
        { "blob longer than the datagram", oscMessage ("/VOICE3") + oscMessage (",b") + bytes ({ 0, 0, 1, 0 }),
          nullptr },
        { "blob with a negative size", oscMessage ("/VOICE3") + oscMessage (",b") + bytes ({ 0xff, 0xff, 0xff, 0xfc }),
          nullptr },
        { "blob padding not zero",
          oscMessage ("/VOICE3") + oscMessage (",b") + bytes ({ 0, 0, 0, 3, 'a', 'b', 'c', 'd' }), nullptr },
        { "array never closed", oscMessage ("/VOICE3", "[i"), nullptr },
        { "array closed before it opens", oscMessage ("/VOICE3", "]i["), nullptr },
        { "larger than any datagram", oscMessage ("/" + std::string (orvik::maximumOscDatagram, 'a')), nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto address = addressOf (c.datagram);
        if (c.address == nullptr)
        {
            // The streamed text is only evaluated when the expectation fails, which is exactly
            // when an address was found, so the dereference always has a value.
            EXPECT_FALSE (address.has_value()) << *address;
        }
        else
        {
            // Comparing optionals means a well-formed datagram that was refused fails as nullopt
            // against its address.
            EXPECT_EQ (address, std::optional<std::string> (c.address));
        }
    }
}

// Random addresses and type tags (fixed seed), each sent well-formed, with a broken UTF-8
// sequence in the address, cut short at every length, and with random bytes changed.
TEST (OscMessage, RandomDatagramsNeverReadPastTheirEndAndKeepTheirAddress)
{
    // A fixed seed makes every run send the same datagrams, so a failing round can be reproduced.
    std::mt19937 random (25);
    // pick(n) gives a value from 0 to n-1.
    const auto pick = [&random] (int n) { return int (random() % unsigned (n)); };
    // Pieces include multibyte UTF-8 and the pattern characters of OSC addresses, which must pass
    // as plain address bytes; a "/" piece can give an empty path part.
    const std::string pieces[] = {
        "VOICE", "MUTE",  "ON",    "OFF", "1", "9", "\xc3\xa9", "\xe3\x81\x82", "\xf0\x9f\x8e\xa4",
        "*",     "[1-3]", "{a,b}", "?",   "/"
    };
    // Each of these sequences must get the whole address refused wherever it lands.
    const std::string broken[] = { "\x80",         "\xc0\xaf",     "\xc1\xbf",         "\xe0\x80\xaf",
                                   "\xed\xa0\x80", "\xed\xbf\xbf", "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80",
                                   "\xfe",         "\xff",         "\xe2\x82" };
    // The literal's terminating zero is excluded from the pick below by the minus one.
    const char tagSet[] = "ifcrmhtdsSbTFNI";

    int accepted = 0, refused = 0;
    for (int round = 0; round < 4000; ++round)
    {
        std::string address = "/";
        // n starts from 0 to 5 and counts down to 0 inclusive, giving one to six pieces.
        for (int n = pick (6); n >= 0; --n)
            address += pieces[pick (std::size (pieces))];

        std::string tags;
        // Zero to four tags; below, one message in four is sent with no tag string at all.
        for (int n = pick (5); n > 0; --n)
            tags += tagSet[pick (int (std::size (tagSet)) - 1)];
        const auto message = pick (4) == 0 ? oscMessage (address) : oscMessage (address, tags.c_str());

        SCOPED_TRACE (testing::Message() << "round " << round << " address " << testing::PrintToString (address)
                                         << " tags " << tags);
        // ASSERT stops the test at the first refused well-formed datagram, since the checks that
        // follow assume a valid message.
        ASSERT_EQ (addressOf (message), address);
        ++accepted;

        auto brokenAddress = address;
        // The insert goes after the leading slash, anywhere up to the end, so the address still
        // starts with '/' and only the bad bytes make it invalid.
        brokenAddress.insert (1 + size_t (pick (int (address.size()))), broken[pick (std::size (broken))]);
        EXPECT_FALSE (addressOf (oscMessage (brokenAddress, tags.c_str())).has_value());
        ++refused;

        // Cut short, a datagram is refused or still names the same address.
        for (size_t length = 0; length < message.size(); ++length)
        {
            if (const auto cut = addressOf (message.substr (0, length)))
            {
                EXPECT_EQ (*cut, address) << "cut to " << length;
            }
        }

        auto changed = message;
        // One to four random bytes are replaced, possibly at the same position. A changed datagram
        // may still pass, but then its address must start with '/'.
        for (int n = 1 + pick (4); n > 0; --n)
            changed[size_t (pick (int (changed.size())))] = char (random());
        if (const auto found = addressOf (changed))
        {
            EXPECT_EQ (found->front(), '/');
        }

        // Up to 63 random bytes starting with '/'. The result is ignored, since only a read past
        // the end, seen by the sanitizers, matters here.
        std::string noise (size_t (pick (64)), '\0');
        for (auto& b : noise)
            b = char (random());
        if (! noise.empty())
            noise[0] = '/';
        addressOf (noise);
    }
    // Every round reaches both increments only through the ASSERT above, so each count equals the
    // 4000 rounds.
    EXPECT_EQ (accepted, 4000);
    EXPECT_EQ (refused, 4000);
}
} // namespace
