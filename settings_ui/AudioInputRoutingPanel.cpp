#include "settings_ui/AudioInputRoutingPanel.h"

#include "settings_ui/NoneItemText.h"

namespace ambrel
{

namespace
{
constexpr int noneItemId = 1;
constexpr int rowHeight = 40;
constexpr int rowPitch = 50;
constexpr int maxBoxWidth = 140;

// The same device at the same rate and buffer size, whatever its active channels.
bool sameDeviceSettings (const juce::AudioDeviceManager::AudioDeviceSetup& a,
                         const juce::AudioDeviceManager::AudioDeviceSetup& b)
{
    return a.outputDeviceName == b.outputDeviceName && a.inputDeviceName == b.inputDeviceName
           && a.sampleRate == b.sampleRate && a.bufferSize == b.bufferSize;
}
} // namespace

AudioInputRoutingPanel::AudioInputRoutingPanel (juce::AudioDeviceManager& manager, AudioRouting* record)
    : deviceManager (&manager)
    , routing (record)
{
    const std::pair<juce::Label*, const char*> labels[] = {
        { &voiceLabel, "AudioRouting_Voice" },
        { &bgmLeftLabel, "AudioRouting_AUXLeft" },
        { &bgmRightLabel, "AudioRouting_AUXRight" },
    };
    const auto allRows = rows();
    for (size_t i = 0; i < allRows.size(); ++i)
    {
        auto& box = allRows[i].box;
        box.onChange = [this] { applyRouting(); };
        addAndMakeVisible (box);

        auto& label = *labels[i].first;
        label.setText (TRANS (labels[i].second), juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centredLeft);
        label.attachToComponent (&box, true);
    }

    stereoToggle.setButtonText (TRANS ("AudioRouting_AUXStereo"));
    stereoToggle.onClick = [this]
    {
        applyRouting();
        resized();
    };
    addAndMakeVisible (stereoToggle);
}

AudioInputRoutingPanel::~AudioInputRoutingPanel() = default;

std::array<AudioInputRoutingPanel::Row, 3> AudioInputRoutingPanel::rows()
{
    return { { { voiceBox, &AudioRouting::voice },
               { bgmLeftBox, &AudioRouting::bgmLeft },
               { bgmRightBox, &AudioRouting::bgmRight } } };
}

void AudioInputRoutingPanel::rebuildChannelMaps (juce::AudioIODevice& device)
{
    const auto active = device.getActiveInputChannels();
    const auto names = device.getInputChannelNames();

    inputNameToChannel.clear();
    channelToPosition.clear();
    int position = 0;
    for (int channel = active.findNextSetBit (0); channel >= 0; channel = active.findNextSetBit (channel + 1))
    {
        // A later channel of the same name takes the name over; both keep their positions.
        inputNameToChannel[names[channel]] = channel;
        channelToPosition[channel] = position++;
    }

    channelToInputName.clear();
    for (const auto& [name, channel] : inputNameToChannel)
        channelToInputName[channel] = name;

    positionToChannel.clear();
    for (const auto& [channel, p] : channelToPosition)
        positionToChannel[p] = channel;
}

void AudioInputRoutingPanel::refill (juce::ComboBox& box, bool withChannels)
{
    // Without notification: a refill is not a choice, and must not write the record.
    box.clear (juce::dontSendNotification);
    box.addItem (getNoneItemText(), noneItemId);

    if (withChannels)
    {
        int id = noneItemId + 1;
        for (const auto& [channel, name] : channelToInputName)
        {
            if (name.isNotEmpty())
                box.addItem (name, id);
            ++id;
        }
    }

    box.setSelectedItemIndex (0, juce::dontSendNotification);
}

int AudioInputRoutingPanel::positionOfName (const juce::String& name) const
{
    const auto channel = inputNameToChannel.find (name);
    if (channel == inputNameToChannel.end())
        return -1;

    const auto position = channelToPosition.find (channel->second);
    return position == channelToPosition.end() ? -1 : position->second;
}

void AudioInputRoutingPanel::refreshChannelChoices()
{
    const auto setup = deviceManager->getAudioDeviceSetup();
    auto* device = deviceManager->getCurrentAudioDevice();

    // Another device type names other channels: the last device's names mean nothing there, so
    // the boxes forget them, and the first fill on the new type shows the record as it stands
    // instead of looking the old names up among the new channels.
    if (const auto type = deviceManager->getCurrentAudioDeviceType(); type != lastDeviceType)
    {
        if (lastDeviceType.isNotEmpty())
        {
            inputNameToChannel.clear();
            channelToInputName.clear();
            channelToPosition.clear();
            positionToChannel.clear();
            lastActiveInputs = {};
            lastDeviceSetup = {};
            filledWithChannels = false;
        }
        lastDeviceType = type;
    }

    if (device == nullptr)
    {
        // The record and the last device's maps stay: the boxes go on naming its channels.
        for (auto& row : rows())
            refill (row.box, false);
        lastDeviceSetup = setup;
        return;
    }

    rebuildChannelMaps (*device);
    const auto active = device->getActiveInputChannels();

    if (setup != lastDeviceSetup || active != lastActiveInputs)
    {
        const auto allRows = rows();
        juce::StringArray chosen;
        for (const auto& row : allRows)
            chosen.add (row.box.getText());

        for (const auto& row : allRows)
            refill (row.box, true);

        // The first fill shows the record as loaded; later ones keep it on the chosen channels.
        if (filledWithChannels)
        {
            const auto before = *routing;
            for (size_t i = 0; i < allRows.size(); ++i)
            {
                const auto position = positionOfName (chosen[(int) i]);
                if (position >= 0)
                    allRows[i].box.setText (chosen[(int) i], juce::dontSendNotification);
                routing->*allRows[i].field = position;
            }

            // Another device, rate or buffer size: a voice left without its channel takes the
            // first one. When only the active channels changed (ticked in the list, or on JACK a
            // connection another program made) it stays unrouted rather than move to another.
            if (voiceBox.getText() == getNoneItemText() && ! active.isZero() && routing->voice == -1
                && ! sameDeviceSettings (setup, lastDeviceSetup))
                routing->voice = 0;

            // One restart, so the graph is wired from the record again.
            if (*routing != before)
                restartDevice();
        }
        filledWithChannels = true;
    }

    lastActiveInputs = active;
    lastDeviceSetup = setup;
}

void AudioInputRoutingPanel::showRouting()
{
    for (const auto& row : rows())
    {
        auto text = getNoneItemText();
        if (const auto position = routing->*row.field; position >= 0)
            if (const auto channel = positionToChannel.find (position); channel != positionToChannel.end())
                if (const auto name = channelToInputName.find (channel->second);
                    name != channelToInputName.end() && name->second.isNotEmpty())
                    text = name->second;

        row.box.setText (text, juce::dontSendNotification);
    }

    stereoToggle.setToggleState (routing->bgmInputAsStereo != 0, juce::dontSendNotification);
}

void AudioInputRoutingPanel::applyRouting()
{
    for (const auto& row : rows())
    {
        const auto text = row.box.getText();
        routing->*row.field = text.isEmpty() || text == getNoneItemText() ? -1 : positionOfName (text);
    }
    routing->bgmInputAsStereo = stereoToggle.getToggleState() ? 1 : 0;

    restartDevice();
}

void AudioInputRoutingPanel::restartDevice()
{
    // The device manager announces the reopened device; the audio service wires the graph from
    // the record then. A failure shows on the device page at its next refresh.
    deviceManager->closeAudioDevice();
    deviceManager->restartLastAudioDevice();
}

void AudioInputRoutingPanel::resized()
{
    const int w = getWidth();
    const int m = juce::jmin (w, maxBoxWidth);
    const bool stereo = stereoToggle.getToggleState();

    voiceBox.setBounds (0, 0, m, rowHeight);
    voiceLabel.setBounds (m, 0, w - m, rowHeight);

    bgmLeftBox.setBounds (0, rowPitch, m, rowHeight);
    bgmLeftLabel.setText (TRANS (stereo ? "AudioRouting_AUXLeft" : "AudioRouting_AUX"), juce::dontSendNotification);
    bgmLeftLabel.setBounds (m, rowPitch, w - m, rowHeight);

    const int rightHeight = stereo ? rowHeight : 0;
    bgmRightBox.setBounds (0, 2 * rowPitch, m, rightHeight);
    bgmRightLabel.setBounds (m, 2 * rowPitch, w - m, rightHeight);

    // The whole row: its text is longer than a box is wide, and in Japanese would wrap.
    stereoToggle.setBounds (0, (stereo ? 3 : 2) * rowPitch, w, rowHeight);
    setSize (w, (stereo ? 4 : 3) * rowPitch);
}

} // namespace ambrel
