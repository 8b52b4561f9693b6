/*
 * Sends diagnostic lines to the sink in one of two ways. print sends them straight to it under a
 * mutex. post claims one of 256 fixed slots without a lock, and a locked reader later empties the
 * slots in ticket order. Every emit runs under writerLock, so lines never interleave, and a static
 * object drains the queue at exit.
 */
#include "toolkit/Diagnostics.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace orvik::diag
{
namespace
{
constexpr std::size_t slotCount = 256;
constexpr std::size_t lineLength = 256;

struct Slot
{
    std::atomic<std::uint64_t> sequence { 0 };
    Stream stream = Stream::out;
    // Posted lines longer than 255 characters are cut to fit alongside the terminating null.
    char text[lineLength] {};
};

// Bounded multi-producer queue: a slot is free for ticket t when its sequence equals t,
// and ready for the reader when it equals t + 1.
struct Queue
{
    Queue()
    {
        for (std::size_t i = 0; i < slotCount; ++i)
            slots[i].sequence.store (i, std::memory_order_relaxed);
    }

    std::array<Slot, slotCount> slots;
    std::atomic<std::uint64_t> writeTicket { 0 };
    std::uint64_t readTicket = 0; // guarded by writerLock
    std::atomic<std::uint64_t> dropped { 0 };
};

Queue& queue()
{
    static Queue q;
    return q;
}

std::mutex& writerLock()
{
    static std::mutex m;
    return m;
}

// Only emit reads these, and every caller holds writerLock, as setSink does when it stores them,
// so a sink is never paired with another sink's context.
std::atomic<Sink> currentSink { nullptr };
std::atomic<void*> currentContext { nullptr };

void emit (Stream stream, const char* text)
{
    if (auto sink = currentSink.load (std::memory_order_acquire))
    {
        sink (stream, text, currentContext.load (std::memory_order_acquire));
        return;
    }
    auto* file = stream == Stream::out ? stdout : stderr;
    std::fputs (text, file);
    std::fflush (file);
}

void drainLocked()
{
    auto& q = queue();
    for (;;)
    {
        auto& slot = q.slots[q.readTicket % slotCount];
        // Stops at the first slot not yet published, even if later tickets are ready, so lines
        // come out in ticket order.
        if (slot.sequence.load (std::memory_order_acquire) != q.readTicket + 1)
            return;
        emit (slot.stream, slot.text);
        // Frees the slot for the ticket one lap later: slot 3, read at ticket 3, is next claimed
        // by ticket 259.
        slot.sequence.store (q.readTicket + slotCount, std::memory_order_release);
        ++q.readTicket;
    }
}

struct DrainAtExit
{
    ~DrainAtExit() { drain(); }
} drainAtExit;
} // namespace

void setSink (Sink sink, void* context)
{
    std::lock_guard<std::mutex> lock (writerLock());
    // Lines queued before the change still go to the old sink.
    drainLocked();
    currentContext.store (context, std::memory_order_release);
    currentSink.store (sink, std::memory_order_release);
}

void print (Stream stream, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start (args, format);
    std::vsnprintf (text, sizeof (text), format, args);
    va_end (args);

    std::lock_guard<std::mutex> lock (writerLock());
    drainLocked(); // keeps lines in the order they were made
    emit (stream, text);
}

void post (Stream stream, const char* format, ...)
{
    auto& q = queue();
    auto ticket = q.writeTicket.load (std::memory_order_relaxed);
    Slot* slot = nullptr;
    for (;;)
    {
        slot = &q.slots[ticket % slotCount];
        auto sequence = slot->sequence.load (std::memory_order_acquire);
        // Equal means the slot is free for this ticket. Less means it still holds an undrained
        // line from the previous lap, so the queue is full. Greater means another producer took
        // this ticket first.
        if (sequence == ticket)
        {
            if (q.writeTicket.compare_exchange_weak (ticket, ticket + 1, std::memory_order_relaxed))
                break;
        }
        else if (sequence < ticket)
        {
            q.dropped.fetch_add (1, std::memory_order_relaxed);
            return;
        }
        else
        {
            ticket = q.writeTicket.load (std::memory_order_relaxed);
        }
    }

    slot->stream = stream;
    va_list args;
    va_start (args, format);
    std::vsnprintf (slot->text, lineLength, format, args);
    va_end (args);
    // Publishes the line to the reader only after its text and stream are in place.
    slot->sequence.store (ticket + 1, std::memory_order_release);
}

void drain()
{
    std::lock_guard<std::mutex> lock (writerLock());
    drainLocked();
}

std::uint64_t droppedCount() { return queue().dropped.load (std::memory_order_relaxed); }
} // namespace orvik::diag
