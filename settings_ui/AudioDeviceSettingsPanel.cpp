/*
 * Builds and maintains the device controls for one audio device type on a shared device manager,
 * and rebuilds them on every change the manager broadcasts. refreshControls drives all of it: it
 * updates the device boxes and buttons, then, only while a device is open, the channel lists and
 * the rate and buffer-size boxes, which it destroys when none is open. A user's edit in any box
 * goes through applyDeviceSetup to the manager, whose change broadcast runs refreshControls again
 * to show the result. The layout follows the enclosing ZephyneAudioDeviceSelector's item height,
 * and the panel sets its own height to fit what it has laid out.
 */
#include "settings_ui/AudioDeviceSettingsPanel.h"

#include "settings_ui/NoneItemText.h"
#include "settings_ui/SimpleDeviceManagerInputLevelMeter.h"
#include "settings_ui/ZephyneAudioDeviceSelector.h"

namespace ambrel
{

namespace
{
// Upper bound in pixels passed to a channel list's getBestHeight, so a device with many channels
// scrolls instead of stretching the panel.
constexpr int maxListBoxHeight = 100;
// Channel list rows use the page's item height only up to this many pixels.
constexpr int maxListRowHeight = 22;
// Item id of the None entry in both device boxes; real devices take ids from 1 up, so any negative
// selected id means no device.
constexpr int noneDeviceId = -1;
// Used only to show buffer durations while the device reports a current rate of 0, so the division
// in bufferSizeText never divides by zero.
constexpr double fallbackSampleRate = 48000.0;

// The rate arrives already rounded, e.g. 44100.0 becomes "44100 Hz".
juce::String sampleRateText (int rate) { return juce::String (rate) + " Hz"; }

// Shows the buffer length and its duration at the given rate, e.g. 512 samples at 48000 Hz gives
// 512 * 1000 / 48000 = 10.67, shown as "512 samples (10.7 ms)".
juce::String bufferSizeText (int samples, double sampleRate)
{
    return juce::String (samples) + " samples (" + juce::String (samples * 1000.0 / sampleRate, 1) + " ms)";
}
} // namespace

AudioDeviceSettingsPanel::AudioDeviceSettingsPanel (juce::AudioIODeviceType& typeToUse,
                                                    const DeviceSelectorSetup& setupToUse)
    : type (typeToUse)
    , setup (setupToUse)
{
    // The scan must come before any getDeviceNames call, or the device boxes would be filled from
    // an empty list.
    type.scanForDevices();
    // Registered for the panel's whole lifetime; the destructor removes it so the manager never
    // calls back into a destroyed panel.
    setup.manager->addChangeListener (this);
}

AudioDeviceSettingsPanel::~AudioDeviceSettingsPanel() { setup.manager->removeChangeListener (this); }

// Every announcement rebuilds every control, whatever changed.
void AudioDeviceSettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*) { refreshControls(); }

juce::Label& AudioDeviceSettingsPanel::attachLabel (std::unique_ptr<juce::Label>& label, const juce::String& key,
                                                    juce::Component& owner)
{
    // The label gets an empty component name and the translated text of the key; assigning it
    // destroys any label this pointer held before.
    label = std::make_unique<juce::Label> (juce::String(), TRANS (key));
    // Attached on the left of its owner, so it sits in the column left of the controls that
    // resized lays out at 35% of the width.
    label->attachToComponent (&owner, true);
    return *label;
}

void AudioDeviceSettingsPanel::refreshControls()
{
    // The device boxes and buttons come first, because they exist even without an open device.
    updateOutputDeviceBox();
    updateInputDeviceBox();
    updateControlPanelButton();
    updateResetButton();

    // Channel lists and format boxes depend on the open device's channels, rates and buffer sizes,
    // so they exist only while a device is open.
    if (auto* device = setup.manager->getCurrentAudioDevice())
    {
        updateChannelList (outputChannelList, outputChannelLabel, ChannelSelectorListBox::audioOutputType, *device);
        updateChannelList (inputChannelList, inputChannelLabel, ChannelSelectorListBox::audioInputType, *device);
        updateSampleRateBox (*device);
        updateBufferSizeBox (*device);
    }
    else
    {
        // Labels go before the controls they are attached to.
        inputChannelLabel.reset();
        outputChannelLabel.reset();
        sampleRateLabel.reset();
        bufferSizeLabel.reset();
        inputChannelList.reset();
        outputChannelList.reset();
        sampleRateBox.reset();
        bufferSizeBox.reset();

        // Either box may not exist for this device type, hence the null check.
        for (auto* box : { outputDeviceBox.get(), inputDeviceBox.get() })
            if (box != nullptr)
                box->setSelectedId (noneDeviceId, juce::dontSendNotification);
    }

    // Lets newly created children pick up the current look and feel.
    sendLookAndFeelChange();
    resized();
    // Overrides the height resized set, using the lowest child bottom plus a 4 pixel margin; this
    // also gives a height when resized returned early outside a device page.
    setSize (getWidth(), getLowestY() + 4);
}

void AudioDeviceSettingsPanel::updateOutputDeviceBox()
{
    // A type with one combined device always shows this box, even when no output channels are
    // wanted, because it is then the only device choice.
    if (setup.maxNumOutputChannels > 0 || ! type.hasSeparateInputsAndOutputs())
    {
        if (outputDeviceBox == nullptr)
        {
            outputDeviceBox = std::make_unique<juce::ComboBox>();
            // The flags mark the output device as the changed setting.
            outputDeviceBox->onChange = [this] { applyDeviceSetup (true, false, false, false); };
            addAndMakeVisible (*outputDeviceBox);
            attachLabel (outputDeviceLabel,
                         type.hasSeparateInputsAndOutputs() ? "AudioDevice_Output" : "AudioDevice_Device",
                         *outputDeviceBox);

            // The Test button plays through the outputs, so it exists only when output channels
            // are wanted.
            if (setup.maxNumOutputChannels > 0)
            {
                testButton = std::make_unique<juce::TextButton> (TRANS ("AudioDevice_Test"));
                addAndMakeVisible (*testButton);
                testButton->onClick = [this] { setup.manager->playTestSound(); };
            }
        }
        // Refilled on every refresh because the type's device list can change; the refill selects
        // None and showCurrentDevice then selects the open device.
        fillDeviceBox (*outputDeviceBox, false);
    }
    // Called even when the box was never made; showCurrentDevice ignores a null box.
    showCurrentDevice (outputDeviceBox.get(), false);
}

void AudioDeviceSettingsPanel::updateInputDeviceBox()
{
    // Only types with separate input devices get an input box; for a combined type the output box
    // chooses both.
    if (setup.maxNumInputChannels > 0 && type.hasSeparateInputsAndOutputs())
    {
        if (inputDeviceBox == nullptr)
        {
            inputDeviceBox = std::make_unique<juce::ComboBox>();
            inputDeviceBox->onChange = [this] { applyDeviceSetup (false, true, false, false); };
            addAndMakeVisible (*inputDeviceBox);
            attachLabel (inputDeviceLabel, "AudioDevice_Input", *inputDeviceBox);

            // The meter is made together with the box, and resized assumes it exists whenever the
            // input box does.
            inputLevelMeter = std::make_unique<SimpleDeviceManagerInputLevelMeter> (*setup.manager);
            addAndMakeVisible (*inputLevelMeter);
        }
        fillDeviceBox (*inputDeviceBox, true);
    }
    showCurrentDevice (inputDeviceBox.get(), true);
}

void AudioDeviceSettingsPanel::fillDeviceBox (juce::ComboBox& box, bool inputs)
{
    const auto names = type.getDeviceNames (inputs);
    box.clear (juce::dontSendNotification);
    for (int i = 0; i < names.size(); ++i)
        box.addItem (names[i], i + 1);
    box.addItem (getNoneItemText(), noneDeviceId);
    box.setSelectedId (noneDeviceId, juce::dontSendNotification);
}

void AudioDeviceSettingsPanel::showCurrentDevice (juce::ComboBox* box, bool input)
{
    if (box == nullptr)
        return;

    // A negative index (no open device, or one this type does not list on this side) selects None;
    // otherwise device index 2 selects id 3.
    const auto index = type.getIndexOfDevice (setup.manager->getCurrentAudioDevice(), input);
    box->setSelectedId (index < 0 ? noneDeviceId : index + 1, juce::dontSendNotification);

    // Testing needs an open output device, so the button is enabled only while one is selected.
    if (testButton != nullptr && ! input)
        testButton->setEnabled (index >= 0);
}

void AudioDeviceSettingsPanel::updateControlPanelButton()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    // Always made anew, so its presence follows only the current device's hasControlPanel.
    controlPanelButton.reset();

    if (device != nullptr && device->hasControlPanel())
    {
        controlPanelButton = std::make_unique<juce::TextButton> (TRANS ("AudioDevice_ControlPanel"));
        addAndMakeVisible (*controlPanelButton);
        controlPanelButton->onClick = [this] { showDeviceControlPanel(); };
    }
    resized();
}

void AudioDeviceSettingsPanel::updateResetButton()
{
    // The Reset button has the same condition as the Control Panel button but is kept between
    // refreshes while that condition holds.
    if (auto* device = setup.manager->getCurrentAudioDevice(); device != nullptr && device->hasControlPanel())
    {
        if (resetButton == nullptr)
        {
            resetButton = std::make_unique<juce::TextButton> (TRANS ("AudioDevice_Reset"));
            addAndMakeVisible (*resetButton);
            resetButton->onClick = [this] { resetDevice(); };
            // Only a newly made button needs a layout pass here.
            resized();
        }
        return;
    }
    resetButton.reset();
}

void AudioDeviceSettingsPanel::updateChannelList (std::unique_ptr<ChannelSelectorListBox>& list,
                                                  std::unique_ptr<juce::Label>& label,
                                                  ChannelSelectorListBox::Kind kind, juce::AudioIODevice& device)
{
    const bool input = kind == ChannelSelectorListBox::audioInputType;
    const auto minNumber = input ? setup.minNumInputChannels : setup.minNumOutputChannels;
    const auto maxNumber = input ? setup.maxNumInputChannels : setup.maxNumOutputChannels;
    // Channel names decide both whether the list is shown and how many rows it has.
    const auto names = input ? device.getInputChannelNames() : device.getOutputChannelNames();

    // Only when there is a choice: a device with exactly the minimum of channels lists none.
    if (maxNumber <= 0 || minNumber >= names.size())
    {
        label.reset();
        list.reset();
        return;
    }

    // Made once, then only refreshed while the condition holds, so its scroll position and
    // selection survive refreshes.
    if (list == nullptr)
    {
        list = std::make_unique<ChannelSelectorListBox> (
            setup, kind, TRANS (input ? "AudioDevice_NoInputChannels" : "AudioDevice_NoOutputChannels"));
        addAndMakeVisible (*list);
        attachLabel (label, input ? "AudioDevice_ActiveInputChannels" : "AudioDevice_ActiveOutputChannels", *list)
            .setJustificationType (juce::Justification::centredRight);
    }
    list->refresh();
}

// Returns the same box the pointer holds, already empty, so the caller can fill it before
// reattaching its handler.
juce::ComboBox& AudioDeviceSettingsPanel::emptyFormatBox (std::unique_ptr<juce::ComboBox>& box,
                                                          std::unique_ptr<juce::Label>& label, const juce::String& key)
{
    if (box == nullptr)
    {
        box = std::make_unique<juce::ComboBox>();
        addAndMakeVisible (*box);
        attachLabel (label, key, *box);
    }
    else
    {
        // A refill is not a choice: no notification.
        box->onChange = nullptr;
        box->clear (juce::dontSendNotification);
    }
    return *box;
}

void AudioDeviceSettingsPanel::updateSampleRateBox (juce::AudioIODevice& device)
{
    emptyFormatBox (sampleRateBox, sampleRateLabel, "AudioDevice_SampleRate");
    // Each rate's item id is the rate rounded to whole hertz, so the selected id can go straight
    // back into the setup as a sample rate.
    for (auto rate : device.getAvailableSampleRates())
        sampleRateBox->addItem (sampleRateText (juce::roundToInt (rate)), juce::roundToInt (rate));

    // The current rate is rounded the same way as the items so that it finds its entry.
    sampleRateBox->setSelectedId (juce::roundToInt (device.getCurrentSampleRate()), juce::dontSendNotification);
    // Attached only after the selection is set, so filling and selecting never triggers a device
    // change.
    sampleRateBox->onChange = [this] { applyDeviceSetup (false, false, true, false); };
}

void AudioDeviceSettingsPanel::updateBufferSizeBox (juce::AudioIODevice& device)
{
    emptyFormatBox (bufferSizeBox, bufferSizeLabel, "AudioDevice_BufferSize");
    auto rate = device.getCurrentSampleRate();
    if (rate == 0.0)
        rate = fallbackSampleRate;

    // Each item's id is the buffer size in samples, which applyDeviceSetup writes back unchanged.
    for (auto samples : device.getAvailableBufferSizes())
        bufferSizeBox->addItem (bufferSizeText (samples, rate), samples);

    bufferSizeBox->setSelectedId (device.getCurrentBufferSizeSamples(), juce::dontSendNotification);
    bufferSizeBox->onChange = [this] { applyDeviceSetup (false, false, false, true); };
}

void AudioDeviceSettingsPanel::applyDeviceSetup (bool outputChanged, bool inputChanged, bool rateChanged,
                                                 bool bufferChanged)
{
    // Starts from the manager's current setup, so only the changed field differs in what is
    // applied.
    auto config = setup.manager->getAudioDeviceSetup();
    juce::String error;

    if (outputChanged || inputChanged)
    {
        // The None entry has a negative id and becomes an empty name, which closes that side.
        auto chosenName = [] (const juce::ComboBox& box)
        { return box.getSelectedId() < 0 ? juce::String() : box.getText(); };

        if (outputDeviceBox != nullptr)
            config.outputDeviceName = chosenName (*outputDeviceBox);
        if (inputDeviceBox != nullptr)
            config.inputDeviceName = chosenName (*inputDeviceBox);
        // A combined type opens one device for both directions, so the input name mirrors the
        // output.
        if (! type.hasSeparateInputsAndOutputs())
            config.inputDeviceName = config.outputDeviceName;

        // The side that changed device starts with the default channels of the new device.
        if (inputChanged)
            config.useDefaultInputChannels = true;
        else
            config.useDefaultOutputChannels = true;

        error = setup.manager->setAudioDeviceSetup (config, true);

        // Opening can fail or pick another device, so both boxes show the device actually open
        // rather than the one chosen.
        showCurrentDevice (inputDeviceBox.get(), true);
        showCurrentDevice (outputDeviceBox.get(), false);
        updateControlPanelButton();
        resized();
    }
    else if (rateChanged)
    {
        // An id of 0 means nothing is selected, and the request is skipped rather than applying a
        // rate of 0.
        if (sampleRateBox->getSelectedId() > 0)
        {
            config.sampleRate = sampleRateBox->getSelectedId();
            error = setup.manager->setAudioDeviceSetup (config, true);
        }
    }
    else if (bufferChanged)
    {
        // The same guard for buffer sizes, which skips a size of 0.
        if (bufferSizeBox->getSelectedId() > 0)
        {
            config.bufferSize = bufferSizeBox->getSelectedId();
            error = setup.manager->setAudioDeviceSetup (config, true);
        }
    }

    // The manager returns an empty string on success, so only failures show an alert.
    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                TRANS ("AudioRouting_DeviceFail"), error);
}

void AudioDeviceSettingsPanel::showDeviceControlPanel()
{
    auto* device = setup.manager->getCurrentAudioDevice();
    if (device == nullptr)
        return;

    // Driver panels can block until closed; the opaque modal component on the desktop exists only
    // for that time and leaves modal state when destroyed at the end of the block.
    bool changed = false;
    {
        // Keeps the rest of the application from taking input while the driver's panel is open.
        juce::Component modalWindow;
        modalWindow.setOpaque (true);
        modalWindow.addToDesktop (0);
        modalWindow.enterModalState();

        changed = device->showControlPanel();
    }

    // When the driver reports a change, the device is closed and reopened with the last setup so
    // its new driver settings take effect, and the settings window is brought back in front of the
    // driver's panel.
    if (changed)
    {
        setup.manager->closeAudioDevice();
        setup.manager->restartLastAudioDevice();
        getTopLevelComponent()->toFront (true);
    }
}

void AudioDeviceSettingsPanel::resetDevice()
{
    // Reopening with the last setup resets the device without changing any choice in the panel.
    setup.manager->closeAudioDevice();
    setup.manager->restartLastAudioDevice();
}

// Returns 0 when the panel has no children.
int AudioDeviceSettingsPanel::getLowestY() const
{
    int y = 0;
    for (auto* child : getChildren())
        y = juce::jmax (y, child->getBottom());
    return y;
}

void AudioDeviceSettingsPanel::resized()
{
    // Item height comes from the enclosing page; without one there is nothing to size rows from,
    // so the layout is left as it is.
    auto* page = findParentComponentOfClass<ZephyneAudioDeviceSelector>();
    if (page == nullptr)
        return;

    const int h = page->getItemHeight();
    const int space = h / 4;
    // Controls fill 60% of the width from 35% in, leaving the left for attached labels; 3000
    // pixels of height means removeFromTop never runs out. For example h = 24 gives space = 6.
    juce::Rectangle<int> r (proportionOfWidth (0.35f), 0, proportionOfWidth (0.6f), 3000);

    if (outputDeviceBox != nullptr)
    {
        auto row = r.removeFromTop (h);
        if (testButton != nullptr)
        {
            testButton->changeWidthToFitText (h);
            testButton->setBounds (row.removeFromRight (testButton->getWidth()));
            row.removeFromRight (space);
        }
        outputDeviceBox->setBounds (row);
        r.removeFromTop (space);
    }

    if (inputDeviceBox != nullptr)
    {
        auto row = r.removeFromTop (h);
        inputLevelMeter->setBounds (
            row.removeFromRight (testButton != nullptr ? testButton->getWidth() : row.getWidth() / 6));
        row.removeFromRight (space);
        inputDeviceBox->setBounds (row);
        r.removeFromTop (space);
    }

    for (auto* list : { outputChannelList.get(), inputChannelList.get() })
    {
        if (list == nullptr)
            continue;
        list->setRowHeight (juce::jmin (maxListRowHeight, h));
        list->setBounds (r.removeFromTop (list->getBestHeight (maxListBoxHeight)));
        // Channel labels are placed by hand across the whole label column, centred on the list's
        // vertical middle, because a list is taller than one row.
        auto& label = list == inputChannelList.get() ? *inputChannelLabel : *outputChannelLabel;
        label.setBounds (0, list->getBounds().getCentreY() - h / 2, r.getX(), h);
        r.removeFromTop (space);
    }

    // Extra gap that separates the channel lists from the format boxes.
    r.removeFromTop (space * 2);

    for (auto* box : { sampleRateBox.get(), bufferSizeBox.get() })
    {
        if (box == nullptr)
            continue;
        box->setVisible (true);
        box->setBounds (r.removeFromTop (h));
        r.removeFromTop (space);
    }

    r.removeFromTop (space);

    if (controlPanelButton != nullptr || resetButton != nullptr)
    {
        auto buttons = r.removeFromTop (h);
        for (auto* button : { controlPanelButton.get(), resetButton.get() })
        {
            if (button == nullptr)
                continue;
            button->setVisible (true);
            button->changeWidthToFitText (h);
            // Buttons run left to right, each as wide as its text, with a gap between them.
            button->setBounds (buttons.removeFromLeft (button->getWidth()));
            buttons.removeFromLeft (space);
        }
        r.removeFromTop (space);
    }

    // The panel's height is what the layout consumed.
    setSize (getWidth(), r.getY());
}

} // namespace ambrel
