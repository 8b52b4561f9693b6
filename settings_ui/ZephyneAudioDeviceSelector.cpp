/*
 * Builds the audio device page: a title, a device type box when there is more than one type, a
 * settings panel for the current type, and the input routing panel. The device manager's change
 * messages and a one-second timer both call refreshControls. It syncs the type box, rebuilds the
 * settings panel when the current type changed, refreshes the routing panel and lays everything
 * out again. resized stacks the controls and sets the page's own height from them.
 */
#include "settings_ui/ZephyneAudioDeviceSelector.h"

#include "settings_ui/AudioDeviceSettingsPanel.h"

namespace ambrel
{

namespace
{
constexpr int refreshPeriodMs = 1000;
constexpr int titleHeight = 48;
} // namespace

ZephyneAudioDeviceSelector::ZephyneAudioDeviceSelector (juce::AudioDeviceManager& manager, AudioRouting* routing)
    : deviceManager (manager)
    , routingPanel (manager, routing)
{
    title.setText (TRANS ("SettingUI_AudioDevice"), juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);

    const auto& types = deviceManager.getAvailableDeviceTypes();
    // With one device type there is no box, and refreshControls falls back to type index 0.
    if (types.size() > 1)
    {
        deviceTypeBox = std::make_unique<juce::ComboBox>();
        for (int i = 0; i < types.size(); ++i)
            if (const auto name = types.getUnchecked (i)->getTypeName(); name.isNotEmpty())
                deviceTypeBox->addItem (name, i + 1);
        addAndMakeVisible (*deviceTypeBox);
        deviceTypeBox->onChange = [this] { deviceTypeChanged(); };

        deviceTypeLabel = std::make_unique<juce::Label> (juce::String(), TRANS ("AudioDevice_Type"));
        deviceTypeLabel->setJustificationType (juce::Justification::centredRight);
        deviceTypeLabel->attachToComponent (deviceTypeBox.get(), true);
    }

    addAndMakeVisible (routingPanel);
    routingLabel.setText (TRANS ("AudioRouting_InputChannels"), juce::dontSendNotification);
    routingLabel.setJustificationType (juce::Justification::topRight);
    routingLabel.attachToComponent (&routingPanel, true);

    // Registered before the first refresh so no announcement after construction is missed.
    deviceManager.addChangeListener (this);
    refreshControls();
    startTimer (refreshPeriodMs);
}

ZephyneAudioDeviceSelector::~ZephyneAudioDeviceSelector()
{
    deviceManager.removeChangeListener (this);
    stopTimer();
}

void ZephyneAudioDeviceSelector::changeListenerCallback (juce::ChangeBroadcaster*) { refreshControls(); }

void ZephyneAudioDeviceSelector::timerCallback() { refreshControls(); }

void ZephyneAudioDeviceSelector::refreshControls()
{
    if (deviceTypeBox != nullptr)
        deviceTypeBox->setText (deviceManager.getCurrentAudioDeviceType(), juce::dontSendNotification);

    // The settings panel is rebuilt only when none exists or the device manager's current type
    // differs from the one it was built for.
    if (settingsPanel == nullptr || settingsPanelType != deviceManager.getCurrentAudioDeviceType())
    {
        settingsPanelType = deviceManager.getCurrentAudioDeviceType();
        settingsPanel.reset();

        // A box with nothing selected gives id 0 and index -1, and OwnedArray's index operator
        // then yields nullptr, so no panel is built.
        const int index = deviceTypeBox != nullptr ? deviceTypeBox->getSelectedId() - 1 : 0;
        if (auto* type = deviceManager.getAvailableDeviceTypes()[index])
        {
            auto panel = std::make_unique<AudioDeviceSettingsPanel> (
                *type, DeviceSelectorSetup { &deviceManager, minInputChannels, maxInputChannels, minOutputChannels,
                                             maxOutputChannels });
            addAndMakeVisible (*panel);
            // The new panel reads the device state before it is stored and laid out.
            panel->refreshControls();
            settingsPanel = std::move (panel);
        }
    }

    routingPanel.refreshChannelChoices();
    routingPanel.showRouting();
    // Runs last because the panels may have changed size.
    resized();
}

void ZephyneAudioDeviceSelector::deviceTypeChanged()
{
    if (auto* type = deviceManager.getAvailableDeviceTypes()[deviceTypeBox->getSelectedId() - 1])
    {
        // Dropping the panel first forces refreshControls to build one for the new type.
        settingsPanel.reset();
        deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
        refreshControls();
    }
}

void ZephyneAudioDeviceSelector::resized()
{
    const int w = getWidth();
    // With the item height of 24, the space is 6 pixels.
    const int space = itemHeight / 4;

    title.setBounds (0, 0, w, juce::jmin (getHeight(), titleHeight));
    title.setFont (title.getFont().withHeight (0.6f * (float) title.getHeight()).boldened());

    // A tall strip 35% in from the left and 60% wide, from which each control's row is cut in
    // turn; 3000 only bounds how much can be cut.
    juce::Rectangle<int> r (proportionOfWidth (0.35f), titleHeight + space, proportionOfWidth (0.6f), 3000);

    if (deviceTypeBox != nullptr)
    {
        deviceTypeBox->setBounds (r.removeFromTop (itemHeight));
        r.removeFromTop (space * 3);
    }

    if (settingsPanel != nullptr)
    {
        settingsPanel->resized();
        // The settings panel is cut at its own height but spans the full page width from x = 0.
        settingsPanel->setBounds (r.removeFromTop (settingsPanel->getHeight()).withX (0).withWidth (w));
        r.removeFromTop (space);
    }

    routingPanel.resized();
    routingPanel.setBounds (r.removeFromTop (routingPanel.getHeight()));
    r.removeFromTop (space); // the routing label follows the panel on its left, as wide as its text

    // The page height ends one item row below the routing panel; a second pass of resized caused
    // by this call yields the same size.
    setSize (w, r.removeFromTop (itemHeight).getBottom());
}

} // namespace ambrel
