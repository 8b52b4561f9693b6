// The remote-control datagram check over arbitrary bytes: whatever it accepts is a terminated,
// well-formed UTF-8 address inside the datagram.

#include "toolkit/OscMessage.h"
#include "toolkit/Utf8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::string_view address;
    if (! orvik::readOscMessageAddress (data, size, address))
        return 0;

    const auto* start = reinterpret_cast<const char*> (data);
    if (address.data() != start || address.empty() || address.front() != '/' || address.size() >= size
        || start[address.size()] != '\0' || std::memchr (address.data(), 0, address.size()) != nullptr
        || ! orvik::isValidUtf8 (address) || size % 4 != 0)
        std::abort();
    return 0;
}
