/*
 * Derives per-file keys for format-3 model files and scrambles or descrambles file bytes with
 * them. The seed is parsed once from the environment or taken from the build default. The key is a
 * MurmurHash3 over the description bytes followed by the extension. Scrambling XORs each
 * little-endian word with a running value chained through the plain words.
 */
#include "package/PupackKey.h"

#include "ParluneConfig.h"
#include "toolkit/Diagnostics.h"

#include <murmurhash.h>

#include <cstdlib>
#include <cstring>
#include <vector>

bool parsePupackFileKeySeed (const char* text, std::uint32_t& seed)
{
    if (text == nullptr || *text == '\0')
        return false;

    // Only a leading "0x" or "0X" switches to hex; a sign, spaces or any other prefix is rejected
    // by the digit loop, and "0x" alone is refused.
    unsigned base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        base = 16;
        text += 2;
        if (*text == '\0')
            return false;
    }

    std::uint64_t value = 0;
    for (; *text != '\0'; ++text)
    {
        unsigned digit;
        const char c = *text;
        if (c >= '0' && c <= '9')
            digit = unsigned (c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = unsigned (c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = unsigned (c - 'A' + 10);
        else
            return false;

        value = value * base + digit;
        // Checking after every digit keeps the value below 2^32 before the next multiply, so the
        // 64-bit accumulator cannot wrap; "0x100000000" fails on its ninth digit.
        if (value > 0xffffffffull)
            return false;
    }

    seed = std::uint32_t (value);
    return true;
}

static std::uint32_t readSeedOnce()
{
    std::uint32_t seed = PARLUNE_DEFAULT_PACKAGE_KEY_SEED;
    if (const char* text = std::getenv ("PARLUNE_PACKAGE_KEY_SEED"))
    {
        std::uint32_t parsed = 0;
        if (parsePupackFileKeySeed (text, parsed))
            seed = parsed;
        else
            // The value itself stays unprinted: it is a key.
            orvik::diag::print (
                orvik::diag::Stream::err,
                "PARLUNE_PACKAGE_KEY_SEED is not a 32-bit decimal or 0x-hex number; using the default\n");
    }
    return seed;
}

std::uint32_t pupackFileKeySeed()
{
    // Initialised on the first call only, so a later change to the environment is not seen.
    static const std::uint32_t seed = readSeedOnce();
    return seed;
}

std::uint32_t pupackFileKey (const void* descriptionBytes, std::size_t length, const char* extension,
                             std::uint32_t seed)
{
    const std::size_t extensionLength = extension != nullptr ? std::strlen (extension) : 0;
    // One buffer holds the description bytes then the extension without its terminating zero, so
    // ".gmm" and ".gvpf" give different keys for the same description.
    std::vector<unsigned char> bytes (length + extensionLength);
    if (length > 0)
        std::memcpy (bytes.data(), descriptionBytes, length);
    if (extensionLength > 0)
        std::memcpy (bytes.data() + length, extension, extensionLength);

    std::uint32_t out[1] = { 0 };
    lmmh_x86_32 (bytes.data(), unsigned (bytes.size()), seed, out);
    return out[0];
}

std::uint32_t pupackFileKey (const void* descriptionBytes, std::size_t length, const char* extension)
{
    return pupackFileKey (descriptionBytes, length, extension, pupackFileKeySeed());
}

static std::uint32_t rotateLeft1 (std::uint32_t v) { return (v << 1) | (v >> 31); }

static std::uint32_t loadLE32 (const unsigned char* p)
{
    return std::uint32_t (p[0]) | (std::uint32_t (p[1]) << 8) | (std::uint32_t (p[2]) << 16)
           | (std::uint32_t (p[3]) << 24);
}

static void storeLE32 (unsigned char* p, std::uint32_t v)
{
    p[0] = (unsigned char) v;
    p[1] = (unsigned char) (v >> 8);
    p[2] = (unsigned char) (v >> 16);
    p[3] = (unsigned char) (v >> 24);
}

void pupackScramble (void* data, std::size_t length, std::uint32_t key)
{
    auto* bytes = static_cast<unsigned char*> (data);
    std::uint32_t h = key;
    // A word is processed only when at least one byte follows it: for length 8 only bytes 0 to 3
    // change, and for length 9 bytes 0 to 7 change while byte 8 stays plain.
    for (std::size_t offset = 0; offset + 4 < length; offset += 4)
    {
        const std::uint32_t plain = loadLE32 (bytes + offset);
        storeLE32 (bytes + offset, plain ^ h);
        // The next mask depends on the plain word, so every word's mask depends on the key and on
        // all earlier plain words.
        h = plain ^ rotateLeft1 (h);
    }
}

void pupackDescramble (void* data, std::size_t length, std::uint32_t key)
{
    auto* bytes = static_cast<unsigned char*> (data);
    std::uint32_t h = key;
    for (std::size_t offset = 0; offset + 4 < length; offset += 4)
    {
        const std::uint32_t plain = loadLE32 (bytes + offset) ^ h;
        storeLE32 (bytes + offset, plain);
        // The same update on the recovered plain word keeps this chain in step with
        // pupackScramble's.
        h = plain ^ rotateLeft1 (h);
    }
}
