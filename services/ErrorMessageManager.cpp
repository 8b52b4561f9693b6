#include "services/ErrorMessageManager.h"

#include <atomic>

namespace ambrel
{

namespace
{
std::atomic<ErrorMessageManager*> instance { nullptr };
juce::CriticalSection instanceLock;
bool instanceBeingCreated = false;

struct MessageEntry
{
    int id;
    const char* key;
    bool isError;
};

const MessageEntry messageTable[] = {
    { ErrorMessageManager::NoVoiceInputRouting, "MSG_NoVoiceInputRouting", true },
    { ErrorMessageManager::NoInputDevice, "MSG_NoInputDevice", true },
    { ErrorMessageManager::NoOutputDevice, "MSG_NoOutputDevice", true },
    { ErrorMessageManager::Recording, "MSG_Recording", false },
};

const MessageEntry* findMessage (int id)
{
    for (const auto& entry : messageTable)
        if (entry.id == id)
            return &entry;

    return nullptr;
}
}

ErrorMessageManager::ErrorMessageManager() = default;

ErrorMessageManager::~ErrorMessageManager() { cancelPendingUpdate(); }

ErrorMessageManager* ErrorMessageManager::getInstance()
{
    if (auto* existing = instance.load (std::memory_order_acquire))
        return existing;

    const juce::ScopedLock lock (instanceLock);

    auto* created = instance.load (std::memory_order_relaxed);

    // The lock is re-entrant: a constructor that asked for the instance would get here.
    if (created == nullptr && ! instanceBeingCreated)
    {
        instanceBeingCreated = true;
        created = new ErrorMessageManager();
        instance.store (created, std::memory_order_release);
        instanceBeingCreated = false;
    }

    return created;
}

void ErrorMessageManager::deleteInstance()
{
    const juce::ScopedLock lock (instanceLock);
    delete instance.exchange (nullptr, std::memory_order_acq_rel);
}

void ErrorMessageManager::post (int id)
{
    if (findMessage (id) == nullptr)
        return;

    pendingMessages.setBit (id);
    triggerAsyncUpdate();
}

void ErrorMessageManager::clear (int id)
{
    if (findMessage (id) == nullptr)
        return;

    pendingMessages.clearBit (id);
    triggerAsyncUpdate();
}

void ErrorMessageManager::addDisplay (Display* display)
{
    if (display != nullptr)
        displays.add (display);
}

void ErrorMessageManager::removeDisplay (Display* display) { displays.removeAllInstancesOf (display); }

ErrorMessageManager::Message ErrorMessageManager::getMessage() const
{
    if (const auto* entry = findMessage (pendingMessages.getHighestBit()))
        return { juce::translate (entry->key), entry->isError };

    return {};
}

void ErrorMessageManager::handleAsyncUpdate()
{
    const auto message = getMessage();
    const bool anyPending = ! pendingMessages.isZero();

    // A display may remove itself or another one while it is called.
    const auto registered = displays;

    for (auto* display : registered)
    {
        if (! displays.contains (display))
            continue;

        if (anyPending)
            display->showMessage (message.text, message.isError);
        else
            display->hideMessage();
    }
}

} // namespace ambrel
