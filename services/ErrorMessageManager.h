#pragma once

#include <juce_events/juce_events.h>

namespace ambrel
{

// Keeps the conditions the user should be told about and shows the most important one
// on every registered display. Posting and clearing only mark the change; the displays
// are updated later, once per burst of changes, on the message thread.
class ErrorMessageManager : public juce::AsyncUpdater
{
public:
    // Bit numbers in pendingMessages; the highest pending one is shown.
    enum MessageID
    {
        NoVoiceInputRouting = 2,
        NoInputDevice = 3,
        NoOutputDevice = 4,
        Recording = 5
    };

    class Display
    {
    public:
        virtual ~Display() = default;

        // isError tells an error (true) from a notice (false).
        virtual void showMessage (const juce::String& text, bool isError) = 0;
        virtual void hideMessage() = 0;
    };

    struct Message
    {
        juce::String text;
        bool isError = false;
    };

    ErrorMessageManager();
    ~ErrorMessageManager() override;

    static ErrorMessageManager* getInstance();
    static void deleteInstance();

    // Ids without a message are ignored.
    void post (int id);
    void clear (int id);

    // No duplicate check: a display added twice is called twice. A display must be
    // removed before it is destroyed.
    void addDisplay (Display* display);
    void removeDisplay (Display* display);
    bool hasDisplay (const Display* display) const;

    // The translated text and error flag of the highest pending id; empty and false
    // when nothing is pending.
    Message getMessage() const;

    void handleAsyncUpdate() override;

private:
    juce::BigInteger pendingMessages;
    juce::Array<Display*> displays;

    JUCE_DECLARE_NON_COPYABLE (ErrorMessageManager)
};

} // namespace ambrel
