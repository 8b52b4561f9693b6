#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// The holder of a process-wide service: created on first use from any thread (checked once
// without the lock and again under it), deleted explicitly, and created afresh when asked for
// after that.
template <typename Service>
class LazySingleton
{
public:
    // The instance, made by create() when there is none. Null when asked for from inside the
    // service's own construction.
    template <typename Create>
    static Service* get (Create&& create)
    {
        if (auto* existing = instance.load (std::memory_order_acquire))
            return existing;

        const juce::ScopedLock sl (lock());

        if (auto* existing = instance.load (std::memory_order_relaxed))
            return existing;

        // The lock is re-entrant, so a constructor that asks for its own instance gets here.
        if (beingCreated)
        {
            jassertfalse;
            return nullptr;
        }

        Service* created = nullptr;
        {
            const juce::ScopedValueSetter<bool> creating (beingCreated, true);
            created = create();
        }

        instance.store (created, std::memory_order_release);
        return created;
    }

    static Service* get()
    {
        return get ([] { return new Service(); });
    }

    static void reset()
    {
        const juce::ScopedLock sl (lock());
        delete instance.exchange (nullptr, std::memory_order_acq_rel);
    }

private:
    // Made on first use, so a service asked for during static initialisation still finds it.
    static juce::CriticalSection& lock()
    {
        static juce::CriticalSection l;
        return l;
    }

    static inline std::atomic<Service*> instance { nullptr };
    static inline bool beingCreated = false; // guarded by lock()
};
