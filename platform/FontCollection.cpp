#include "platform/FontCollection.h"

#include <cstdint>
#include <cstring>

namespace platform
{

namespace
{
constexpr std::size_t collectionHeaderSize = 12; // tag, version, face count
constexpr std::size_t offsetTableSize = 12;      // sfnt version, table count, search fields
constexpr std::size_t tableRecordSize = 16;      // tag, checksum, offset, length

std::uint32_t read32 (const std::uint8_t* p)
{
    return (std::uint32_t (p[0]) << 24) | (std::uint32_t (p[1]) << 16) | (std::uint32_t (p[2]) << 8) | p[3];
}

std::uint16_t read16 (const std::uint8_t* p) { return std::uint16_t ((p[0] << 8) | p[1]); }

void write32 (std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t (v >> 24);
    p[1] = std::uint8_t (v >> 16);
    p[2] = std::uint8_t (v >> 8);
    p[3] = std::uint8_t (v);
}

std::uint64_t paddedToFour (std::uint64_t length) { return (length + 3) & ~std::uint64_t (3); }

bool isCollection (const std::uint8_t* bytes, std::size_t size)
{
    return bytes != nullptr && size >= collectionHeaderSize && std::memcmp (bytes, "ttcf", 4) == 0;
}
}

int collectionFaceCount (const void* data, std::size_t size)
{
    auto* bytes = static_cast<const std::uint8_t*> (data);
    if (! isCollection (bytes, size))
        return 0;

    const std::uint64_t count = read32 (bytes + 8);
    if (collectionHeaderSize + 4 * count > size)
        return 0;

    return (int) count;
}

juce::MemoryBlock extractCollectionFace (const void* data, std::size_t size, int faceIndex)
{
    auto* bytes = static_cast<const std::uint8_t*> (data);
    if (faceIndex < 0 || faceIndex >= collectionFaceCount (data, size))
        return {};

    const std::uint64_t directory = read32 (bytes + collectionHeaderSize + 4 * (std::size_t) faceIndex);
    if (directory + offsetTableSize > size)
        return {};

    const std::uint64_t tableCount = read16 (bytes + directory + 4);
    const std::uint64_t headerSize = offsetTableSize + tableRecordSize * tableCount;
    if (directory + headerSize > size)
        return {};

    const auto* records = bytes + directory + offsetTableSize;
    std::uint64_t total = headerSize;

    for (std::uint64_t i = 0; i < tableCount; ++i)
    {
        const std::uint64_t offset = read32 (records + tableRecordSize * i + 8);
        const std::uint64_t length = read32 (records + tableRecordSize * i + 12);
        if (offset + length > size)
            return {};

        total += paddedToFour (length);
    }

    // A face's tables are distinct parts of the collection, so it is never larger than the
    // collection; more means tables counted twice, and offsets must stay 32-bit.
    if (total > size + 3 * tableCount || total > 0xffffffffu)
        return {};

    // Tables keep their order and checksums; each starts on a four-byte boundary, as the format
    // asks. The whole-file checksum in 'head' is left as it was: nothing that loads fonts here
    // checks it.
    juce::MemoryBlock face ((std::size_t) total, true);
    auto* out = static_cast<std::uint8_t*> (face.getData());
    std::memcpy (out, bytes + directory, (std::size_t) headerSize);

    std::uint64_t position = headerSize;
    for (std::uint64_t i = 0; i < tableCount; ++i)
    {
        auto* record = out + offsetTableSize + tableRecordSize * i;
        const std::uint64_t offset = read32 (record + 8);
        const std::uint64_t length = read32 (record + 12);

        std::memcpy (out + position, bytes + offset, (std::size_t) length);
        write32 (record + 8, (std::uint32_t) position);
        position += paddedToFour (length);
    }

    return face;
}

} // namespace platform
