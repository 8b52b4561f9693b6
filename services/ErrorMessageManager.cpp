/*
 * Keeps the pending user messages as bits of a BigInteger, numbered by MessageID, and shows the
 * highest pending one on every registered display. post and clear only change a bit and trigger an
 * asynchronous update, so several changes made before the message loop runs reach the displays
 * once. handleAsyncUpdate then shows the highest pending message, or hides the message on every
 * display when none is pending.
 */
#include "services/ErrorMessageManager.h"

#include "services/LazySingleton.h"

namespace ambrel
{

namespace
{
struct MessageEntry
{
    int id;
    const char* key;
    bool isError;
};

// Only the ids listed here are accepted by post and clear; isError false marks a notice rather
// than an error.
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

// Cancelled so that no update is delivered to an object being destroyed.
ErrorMessageManager::~ErrorMessageManager() { cancelPendingUpdate(); }

ErrorMessageManager* ErrorMessageManager::getInstance() { return LazySingleton<ErrorMessageManager>::get(); }

void ErrorMessageManager::deleteInstance() { LazySingleton<ErrorMessageManager>::reset(); }

void ErrorMessageManager::post (int id)
{
    if (findMessage (id) == nullptr)
        return;

    // Posting an id that is already pending changes nothing but still triggers an update.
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

bool ErrorMessageManager::hasDisplay (const Display* display) const
{
    // The cast only fits the element type that Array::contains takes; nothing is modified.
    return displays.contains (const_cast<Display*> (display));
}

ErrorMessageManager::Message ErrorMessageManager::getMessage() const
{
    // getHighestBit gives -1 when no bit is set, which findMessage does not match, so the message
    // is empty. Example: with NoInputDevice (3) and Recording (5) pending, Recording is shown as a
    // notice.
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
        // Skips a display that an earlier display removed during this loop.
        if (! displays.contains (display))
            continue;

        if (anyPending)
            display->showMessage (message.text, message.isError);
        else
            display->hideMessage();
    }
}

} // namespace ambrel
