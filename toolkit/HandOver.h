#pragma once
// Passes objects built on a control thread to a real-time thread that must never wait for it.
// The control thread offers a finished object; the real-time thread takes it at the start of its
// next block, if the slot's lock is free at that moment, and leaves the object it used before in
// the slot, from where only the control thread frees it. So nothing is built, freed or waited for
// on the real-time thread, and nothing is freed while that thread may still use it. The real-time
// thread may also look whether an offer waits without taking it, to finish what it plays first.

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace orvik
{
template <typename Object>
class HandOver
{
public:
    explicit HandOver (std::unique_ptr<Object> initial)
        : inUse (std::move (initial))
        , latest (inUse.get())
    {
    }
    HandOver (const HandOver&) = delete;
    HandOver& operator= (const HandOver&) = delete;

    // Control thread. An earlier offer the real-time thread has not taken yet is dropped, and an
    // object it has given back is freed (both here, outside the lock).
    void offer (std::unique_ptr<Object> next)
    {
        std::unique_ptr<Object> untaken, givenBack;
        latest = next.get();
        {
            const std::lock_guard<std::mutex> lock (slotLock);
            untaken = std::exchange (offered, std::move (next));
            givenBack = std::move (retired);
            waiting.store (offered != nullptr, std::memory_order_release);
        }
    }

    // Control thread: frees an object the real-time thread has given back.
    void collect()
    {
        std::unique_ptr<Object> givenBack;
        const std::lock_guard<std::mutex> lock (slotLock);
        givenBack = std::move (retired);
    }

    // Control thread: the object offered last (or the initial one), whether taken yet or not.
    Object* newest() const { return latest; }

    // Real-time thread, at the start of a block: the object to use for it.
    Object* acquire()
    {
        std::unique_lock<std::mutex> lock (slotLock, std::try_to_lock);
        // The control thread empties the retired place whenever it offers, so it is free here.
        if (lock.owns_lock() && offered != nullptr)
        {
            retired = std::move (inUse);
            inUse = std::move (offered);
            waiting.store (false, std::memory_order_relaxed);
        }
        return inUse.get();
    }

    // Real-time thread: whether an offer waits to be taken, without taking it or waiting for the
    // slot's lock. It may lag an offer being made at that moment by a block.
    bool hasOffer() const noexcept { return waiting.load (std::memory_order_acquire); }

    // Real-time thread: the object it uses now, without taking an offer.
    Object* inUseNow() const noexcept { return inUse.get(); }

private:
    std::mutex slotLock;
    std::unique_ptr<Object> offered, retired; // guarded by slotLock
    std::unique_ptr<Object> inUse;            // the real-time thread's
    Object* latest;                           // the control thread's
    std::atomic<bool> waiting { false };      // written under slotLock, read by either thread
};
} // namespace orvik
