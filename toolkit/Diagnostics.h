#pragma once
// One sink for every diagnostic line the core writes to standard output or standard error.
//
// print() writes at once and may block: use it where blocking is fine (package opening,
// engine builds). post() never blocks and never allocates: it formats into a fixed slot of a
// bounded queue that drain() later writes out; use it on the audio thread. Lines that find the
// queue full are dropped and counted. Tests replace the sink to capture the lines.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace orvik::diag
{
enum class Stream
{
    out,
    err
};

// Receives one finished line (without its own trailing newline handling: text is as formatted).
using Sink = void (*) (Stream stream, const char* text, void* context);

// Replaces the sink; null restores the standard streams. Not for use while lines are posted.
void setSink (Sink sink, void* context);

void print (Stream stream, const char* format, ...) __attribute__ ((format (printf, 2, 3)));
void post (Stream stream, const char* format, ...) __attribute__ ((format (printf, 2, 3)));

// Writes out every queued line in order; call from a thread that may block.
void drain();

// Lines dropped because the queue was full, since the start of the process.
std::uint64_t droppedCount();
} // namespace orvik::diag
