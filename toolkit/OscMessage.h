#pragma once
// Remote-control datagrams are checked in full before anything acts on them: any local program
// can send them. An OSC message is its address, then optionally a type-tag text and the
// arguments it announces; each text is NUL-terminated and padded with NULs to four bytes, and the
// whole datagram is a multiple of four bytes. Bundles ("#bundle") are not taken.

#include <cstddef>
#include <string_view>

namespace orvik
{
// The largest datagram read; UDP carries at most 65507 bytes over IPv4.
inline constexpr std::size_t maximumOscDatagram = 65536;

// True for a well-formed message: address beginning with '/', terminated and padded, valid UTF-8;
// type tags (when present) of the known kinds with balanced array brackets; arguments that fill
// the datagram exactly. The address then views into data; nothing is copied.
bool readOscMessageAddress (const void* data, std::size_t size, std::string_view& address);
} // namespace orvik
