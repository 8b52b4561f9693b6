// Every control of the settings overlay's pages can be seen and clicked, in each run mode and in
// English and Japanese, from the smallest window to a 3840 x 2160 one, with a device whose page
// is as tall as it gets (two device types, four inputs and outputs, a control panel, a stereo
// background): the control lies inside what its parents show (after its page's viewport has
// scrolled to it), and the component found at its centre is the control or part of it. Pictures
// of the overlay at the smallest size and at 1920 x 1080 go to
// build/screenshots/settings-overlay-<mode>-<language>-<size>.png.
#include "settings_ui/ApplicationSettingsUI.h"

#include "tests/support/FakeDeviceManager.h"
#include "tests/support/JackTestSupport.h"
#include "tests/support/SettingsOverlaySession.h"
#include "tests/support/Waiting.h"
#include "tests/support/WidgetPictures.h"

#include <vector>

using namespace testsupport;

namespace
{
// The controls below a component: what a user clicks or reads a value from. Their own parts
// (a combo box's label, a list's rows) count as the control.
void collectControls (juce::Component& parent, juce::Array<juce::Component*>& controls)
{
    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible())
            continue;

        if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr
            || dynamic_cast<juce::Slider*> (child) != nullptr || dynamic_cast<juce::ListBox*> (child) != nullptr
            || dynamic_cast<juce::Label*> (child) != nullptr || dynamic_cast<juce::TextEditor*> (child) != nullptr
            || dynamic_cast<juce::FileDragAndDropTarget*> (child) != nullptr)
            controls.add (child);
        else
            collectControls (*child, controls);
    }
}

juce::String describe (const juce::Component& control)
{
    juce::String text = typeid (control).name();
    if (auto* button = dynamic_cast<const juce::Button*> (&control))
        text << " \"" << button->getButtonText() << "\"";
    if (auto* label = dynamic_cast<const juce::Label*> (&control))
        text << " \"" << label->getText() << "\"";
    return text << " " << control.getName();
}

// Scrolls the nearest viewport between the control and the overlay so the control shows whole.
void scrollIntoView (juce::Component& control, const juce::Component& overlay)
{
    for (auto* c = control.getParentComponent(); c != nullptr && c != &overlay; c = c->getParentComponent())
    {
        auto* viewport = dynamic_cast<juce::Viewport*> (c);
        if (viewport == nullptr || viewport->getViewedComponent() == nullptr)
            continue;

        const auto area = viewport->getViewedComponent()->getLocalArea (&control, control.getLocalBounds());
        auto position = viewport->getViewPosition();
        if (area.getBottom() > position.y + viewport->getViewHeight())
            position.y = area.getBottom() - viewport->getViewHeight();
        if (area.getY() < position.y)
            position.y = area.getY();
        viewport->setViewPosition (position);
        return;
    }
}

// The part of the control that its parents, up to the host, leave visible, in host coordinates.
juce::Rectangle<int> visiblePart (const juce::Component& control, const juce::Component& host)
{
    auto area = host.getLocalArea (&control, control.getLocalBounds());
    for (auto* c = control.getParentComponent(); c != nullptr; c = c->getParentComponent())
    {
        area = area.getIntersection (host.getLocalArea (c, c->getLocalBounds()));
        if (c == &host)
            break;
    }
    return area;
}

// A device with more of everything than the page's limits take, and a control panel.
FakeDeviceSpec largestDevice()
{
    FakeDeviceSpec spec;
    spec.name = "Studio Interface";
    spec.inputs = { "Mic 1", "Mic 2", "Line 3", "Line 4" };
    spec.outputs = { "Out 1", "Out 2", "Out 3", "Out 4" };
    spec.hasControlPanel = true;
    return spec;
}

struct Size
{
    int width, height;
    bool picture;
};
} // namespace

TEST (SettingsOverlayControls, EveryControlIsVisibleAndTakesTheClickAtItsCentre)
{
    NoJackServer noJack;
    auto* store = ambrel::PropertiesFileManager::getInstance();
    store->clearSections();

    // The smallest window, the default one on a 1920 x 1080 display, a 1920 x 1080 window, 4K.
    const Size sizes[] = { { 1065, 665, true }, { 1344, 840, false }, { 1920, 1080, true }, { 3840, 2160, false } };

    for (auto mode : { RunMode::normal, RunMode::client, RunMode::develop })
        for (const auto* language : pictureLanguages)
            for (const auto& size : sizes)
            {
                const auto name = juce::String (modeName (mode)) + "-" + language + "-" + juce::String (size.width)
                                  + "x" + juce::String (size.height);
                SCOPED_TRACE (name);

                ScopedSkinLookAndFeel skin;
                ScopedUILanguage scoped (language);
                OverlaySession session (mode);

                auto& devices = session.service.getDeviceManager();
                devices.addAudioDeviceType (
                    std::make_unique<FakeAudioDeviceType> (std::vector<FakeDeviceSpec> { largestDevice() }, "Fake"));
                devices.setCurrentAudioDeviceType ("Fake", true);
                auto setup = devices.getAudioDeviceSetup();
                setup.inputDeviceName = setup.outputDeviceName = "Studio Interface";
                setup.inputChannels = channelBits ({ 0, 1, 2 });
                setup.outputChannels = channelBits ({ 0, 1 });
                setup.useDefaultInputChannels = setup.useDefaultOutputChannels = false;
                ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
                session.service.getRouting() = { 0, 1, 2, 1 };

                // A chosen package, so the package page shows its tuning controls too.
                session.selector().setSlotIdentifier (0, "quillsoft");
                session.host.setSize (size.width, size.height);
                session.host.showSettings (true);
                ASSERT_NE (session.overlay, nullptr);
                pumpMessages (50);

                auto& overlay = *session.overlay;
                if (size.picture)
                {
                    EXPECT_FALSE (isOneFlatColour (savePicture (session.host, "settings-overlay-" + name)));
                }

                juce::Array<juce::Component*> controls;
                collectControls (overlay, controls);
                EXPECT_GT (controls.size(), 20);

                for (auto* control : controls)
                {
                    SCOPED_TRACE (describe (*control));
                    scrollIntoView (*control, overlay);
                    const auto whole = session.host.getLocalArea (control, control->getLocalBounds());
                    ASSERT_FALSE (whole.isEmpty());
                    EXPECT_EQ (visiblePart (*control, session.host), whole);

                    auto* found = session.host.getComponentAt (whole.getCentre());
                    EXPECT_TRUE (found == control || control->isParentOf (found))
                        << "found " << (found != nullptr ? describe (*found) : juce::String ("nothing"));
                }

                // The background can be switched back to mono: the switch takes the click.
                juce::ToggleButton* stereo = nullptr;
                for (auto* control : controls)
                    if (auto* toggle = dynamic_cast<juce::ToggleButton*> (control))
                        if (toggle->getButtonText() == TRANS ("AudioRouting_AUXStereo"))
                            stereo = toggle;
                ASSERT_NE (stereo, nullptr);
                scrollIntoView (*stereo, overlay);
                auto* target = dynamic_cast<juce::Button*> (session.host.getComponentAt (
                    session.host.getLocalArea (stereo, stereo->getLocalBounds()).getCentre()));
                ASSERT_EQ (target, stereo);
                target->triggerClick();
                EXPECT_TRUE (pumpUntil ("the background routed as mono",
                                        [&] { return session.service.getRouting().bgmInputAsStereo == 0; }));

                session.host.showSettings (false);
            }

    store->clearSections();
}
