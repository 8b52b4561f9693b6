/*
 * Tests a message service that turns posted message ids into localised text and passes one current
 * message to every registered display, through the JUCE message loop rather than at the time of
 * posting. A fixture installs English mappings for the message keys and registers one recording
 * display. Each test posts or clears ids, pumps the loop until no update is pending, and then
 * compares the exact sequence of show and hide calls each display got. The last test covers the
 * singleton, which is created again after it is deleted.
 */
#include "services/ErrorMessageManager.h"

#include <gtest/gtest.h>

using ambrel::ErrorMessageManager;

namespace
{
// One call a display received; the defaulted equality lets whole vectors of calls be compared with
// EXPECT_EQ.
struct Call
{
    juce::String text; // "hide" for hideMessage
    bool isError = false;

    bool operator== (const Call&) const = default;
};

// Lets gtest print a call in failure output, marking error messages with a suffix.
std::ostream& operator<< (std::ostream& out, const Call& call)
{
    return out << call.text << (call.isError ? " (error)" : "");
}

// Keeps every show and hide in the order it arrived, so a test can check both how many updates
// were delivered and what each one was.
struct RecordingDisplay : ErrorMessageManager::Display
{
    void showMessage (const juce::String& text, bool isError) override { calls.push_back ({ text, isError }); }
    void hideMessage() override { calls.push_back ({ "hide", false }); }

    std::vector<Call> calls;
};

// Expected calls, with the text taken from the mappings installed in SetUp; the recording notice
// is the only one that is not an error.
const Call outputError { "Please setup Audio Device (Output)", true };
const Call routingError { "Please setup Input Channels Routing (Voice)", true };
const Call recordingNotice { "Recording now.", false };
const Call hidden { "hide", false };
}

class CautionMessages : public testing::Test
{
protected:
    void SetUp() override
    {
        // The false argument makes key lookup case-sensitive; without these mappings getMessage
        // returns the bare key, as UntranslatedKeyShowsTheKey shows.
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
            "language: English\n"
            "\"MSG_NoVoiceInputRouting\" = \"Please setup Input Channels Routing (Voice)\"\n"
            "\"MSG_NoInputDevice\" = \"Please setup Audio Device (Input)\"\n"
            "\"MSG_NoOutputDevice\" = \"Please setup Audio Device (Output)\"\n"
            "\"MSG_Recording\" = \"Recording now.\"\n",
            false));

        service.addDisplay (&display);
    }

    // Clears the mappings so later tests, the singleton test included, see none left over from
    // this fixture.
    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    // Runs the message loop until the service has delivered its update.
    void deliverUpdate()
    {
        // A 2000 ms limit turns a lost update into a failed assertion instead of a hang; each pass
        // runs the loop for at most 5 ms.
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;

        while (service.isUpdatePending() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        // ASSERT only returns from this helper, so the calling test still goes on to its own
        // checks.
        ASSERT_FALSE (service.isUpdatePending());
    }

    ErrorMessageManager service;
    RecordingDisplay display;
};

TEST_F (CautionMessages, HighestPendingErrorIsShownOnceAfterABurst)
{
    service.post (ErrorMessageManager::NoInputDevice);
    service.post (ErrorMessageManager::NoOutputDevice);
    // Posting only schedules an update, so no display has been called yet.
    EXPECT_TRUE (display.calls.empty());

    deliverUpdate();

    // Both posts collapse into one delivery that shows only the output-device error.
    EXPECT_EQ (display.calls, std::vector<Call> ({ outputError }));
}

TEST_F (CautionMessages, RecordingNoticeHidesErrorsWhileItLasts)
{
    service.post (ErrorMessageManager::NoVoiceInputRouting);
    deliverUpdate();
    // The recording notice takes the place of the routing error, and clearing it brings the error
    // back, so the error stayed pending underneath the notice.
    service.post (ErrorMessageManager::Recording);
    deliverUpdate();
    service.clear (ErrorMessageManager::Recording);
    deliverUpdate();

    EXPECT_EQ (display.calls, std::vector<Call> ({ routingError, recordingNotice, routingError }));
}

TEST_F (CautionMessages, ClearingTheLastMessageHidesEveryDisplay)
{
    RecordingDisplay second;
    service.addDisplay (&second);

    service.post (ErrorMessageManager::NoOutputDevice);
    // Two posts and one clear leave nothing pending, so posts of the same id are not counted.
    service.post (ErrorMessageManager::NoOutputDevice);
    service.clear (ErrorMessageManager::NoOutputDevice);

    // getMessage reflects the clear at once, before any delivery: empty text and not an error.
    const auto message = service.getMessage();
    EXPECT_EQ (message.text, "");
    EXPECT_FALSE (message.isError);

    deliverUpdate();

    EXPECT_EQ (display.calls, std::vector<Call> ({ hidden }));
    EXPECT_EQ (second.calls, std::vector<Call> ({ hidden }));
}

TEST_F (CautionMessages, DisplaysAreCalledPerRegistration)
{
    RecordingDisplay twice, removed;
    service.addDisplay (&twice);
    service.addDisplay (&twice);
    service.addDisplay (&removed);
    service.removeDisplay (&removed);

    // A display registered twice is called twice per update, and one removed before the update is
    // not called.
    service.post (ErrorMessageManager::Recording);
    deliverUpdate();

    EXPECT_EQ (display.calls, std::vector<Call> ({ recordingNotice }));
    EXPECT_EQ (twice.calls, std::vector<Call> ({ recordingNotice, recordingNotice }));
    EXPECT_TRUE (removed.calls.empty());
}

TEST_F (CautionMessages, DisplayRemovedDuringAnUpdateIsNotCalledAgain)
{
    // Removes another display from inside its own showMessage; the victim is registered after it,
    // so the update must not reach the victim once it is gone.
    struct RemovingDisplay : RecordingDisplay
    {
        void showMessage (const juce::String& text, bool isError) override
        {
            RecordingDisplay::showMessage (text, isError);
            service->removeDisplay (other);
        }

        ErrorMessageManager* service = nullptr;
        ErrorMessageManager::Display* other = nullptr;
    };

    RemovingDisplay remover;
    RecordingDisplay victim;
    remover.service = &service;
    remover.other = &victim;
    service.addDisplay (&remover);
    service.addDisplay (&victim);

    service.post (ErrorMessageManager::NoInputDevice);
    deliverUpdate();

    EXPECT_EQ (remover.calls.size(), 1u);
    EXPECT_TRUE (victim.calls.empty());
}

TEST_F (CautionMessages, IdsWithoutAMessageAreIgnored)
{
    service.post (ErrorMessageManager::NoInputDevice);
    deliverUpdate();

    // Ids the test treats as having no message: posting and clearing them must leave the
    // input-device message in place and schedule no update.
    for (int id : { -1, 0, 1, 6, 1000000 })
    {
        service.post (id);
        service.clear (id);
    }

    EXPECT_EQ (service.getMessage().text, "Please setup Audio Device (Input)");
    EXPECT_FALSE (service.isUpdatePending());
}

TEST_F (CautionMessages, UntranslatedKeyShowsTheKey)
{
    // With the mappings gone the text is the key itself; getMessage is read straight away, so no
    // delivery is needed.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    service.post (ErrorMessageManager::NoOutputDevice);
    EXPECT_EQ (service.getMessage().text, "MSG_NoOutputDevice");
}

TEST (CautionMessageInstance, DeletedServiceIsCreatedAfresh)
{
    auto* first = ErrorMessageManager::getInstance();
    EXPECT_EQ (ErrorMessageManager::getInstance(), first);

    first->post (ErrorMessageManager::Recording);
    // After deleteInstance, getInstance builds a new service that holds none of the old posts; the
    // second delete leaves no instance behind for other tests.
    ErrorMessageManager::deleteInstance();

    EXPECT_EQ (ErrorMessageManager::getInstance()->getMessage().text.isEmpty(), true);
    ErrorMessageManager::deleteInstance();
}
