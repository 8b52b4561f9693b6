/*
 * Builds and reads in-memory model files, which are a payload behind an 8-byte header made of a
 * four-byte magic and a little-endian 32-bit length. Both wrap and load clear the old buffer and
 * write the header before the payload. load asks the package reader twice, first for the size and
 * then for the bytes, and descrambles packages of the scrambled format. The free functions let
 * readers check the magic, take the length and view the payload as doubles.
 */
#include "engine/ModelFileBuffer.h"

#include "package/PupackKey.h"
#include "package/Pupack_private.h"

#include <cstring>

namespace
{
constexpr unsigned char magic[4] = { 'l', 'r', 'x', 0 };

void writeHeader (unsigned char* buffer, int length)
{
    // The length is stored least significant byte first whatever the host order; 1000 (0x3E8)
    // becomes E8 03 00 00.
    std::memcpy (buffer, magic, 4);
    auto value = static_cast<std::uint32_t> (length);
    for (int i = 0; i < 4; ++i)
        buffer[4 + i] = static_cast<unsigned char> ((value >> (8 * i)) & 0xffu);
}
} // namespace

bool is_wrapped_model_buffer (const unsigned char* buffer)
{
    return buffer != nullptr && std::memcmp (buffer, magic, 4) == 0;
}

int model_file_size (const unsigned char* buffer)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t> (buffer[4 + i]) << (8 * i);
    // A field of 2^31 or more turns negative as int32 and, like 0, reports 0.
    auto length = static_cast<std::int32_t> (value);
    return length >= 1 ? length : 0;
}

std::vector<double> model_file_values (const unsigned char* buffer)
{
    // Trailing bytes short of a whole double are dropped, so a 20-byte payload yields 2 values.
    auto count = static_cast<std::size_t> (model_file_size (buffer) / 8);
    std::vector<double> values (count);
    if (count > 0)
        std::memcpy (values.data(), buffer + modelFileHeaderBytes, count * sizeof (double));
    return values;
}

const char* model_file_label (const unsigned char* buffer)
{
    return buffer == nullptr ? "(null)" : reinterpret_cast<const char*> (buffer);
}

ModelFileBuffer::~ModelFileBuffer() { clear(); }

void ModelFileBuffer::clear()
{
    delete[] data;
    data = nullptr;
    length = 0;
}

void ModelFileBuffer::wrap (const void* payload, int payloadLength)
{
    clear();
    auto bytes = payloadLength > 0 ? payloadLength : 0;
    // The header is allocated even for an empty payload, so data is never null after wrap.
    data = new unsigned char[static_cast<std::size_t> (bytes) + modelFileHeaderBytes];
    writeHeader (data, bytes);
    if (bytes > 0)
        std::memcpy (data + modelFileHeaderBytes, payload, static_cast<std::size_t> (bytes));
    length = bytes;
}

int ModelFileBuffer::load (Pupack_private& package, double rate, const char* extension)
{
    clear();
    int size = 0;
    // This first call passes no destination and only learns the size.
    if (auto error = package.readModelFile (rate, extension, nullptr, 0, size); error != 0)
        return error;
    if (size < 0)
        return pupackReadFailed;
    data = new unsigned char[static_cast<std::size_t> (size) + modelFileHeaderBytes];
    writeHeader (data, size);
    // length is set from the first call's size, and descrambling covers that many bytes.
    length = size;
    auto result = package.readModelFile (rate, extension, data + modelFileHeaderBytes, static_cast<std::size_t> (size),
                                         size);
    // Only a successful read is descrambled, with a key computed from the package's description
    // bytes and the extension.
    if (result == 0 && package.getFormatVersion() >= pupackScrambledFormatVersion)
    {
        const auto& description = package.getModelJsonBytes();
        auto key = pupackFileKey (description.data(), description.size(), extension);
        pupackDescramble (data + modelFileHeaderBytes, static_cast<std::size_t> (length), key);
    }
    return result;
}
