/*
 * Lays out and drives the output panel. The slider edits the mixer's output gain through a
 * parameter source. The mute button sets the service's mute and is synced back from the voice-mute
 * node's enable parameter. The meter reads the output meter node through its own level source.
 * refresh is run from the slider's and button's changes as well as from outside.
 */
#include "ui/OutputUI.h"

#include "ui/MeterLevelSource.h"
#include "ui/NodeProcessor.h"
#include "ui/PanelLayout.h"
#include "ui/SkinPalette.h"

#include "audio/MixerProcessor.h"
#include "audio/MuteProcessor.h"

namespace ambrel
{

namespace
{
// Position 2 of the mixer's parameter list.
constexpr int outputGainIndex = 2;
// Position 0 of the mute processor's parameter list.
constexpr int muteEnableIndex = 0;
} // namespace

OutputUI::OutputUI (ZephyneAudioService& service)
    : audioService (service)
    , level (juce::Slider::LinearVertical, parameterOf<MixerProcessor> (service, ProcessorType::Mixer, outputGainIndex))
{
    setUpHudPanelFrame (backgroundFrame);

    titleLabel.setText (TRANS ("MainUI_Output"), juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centredLeft);

    level.control.setPaintingIsUnclipped (true);
    // Any slider change refreshes the whole panel, so the value field and the mute button follow
    // it at once.
    level.onChange = [this] { refresh(); };

    levelMeter.levelSource = MeterLevelSource (service, ProcessorType::OutputMeter, levelMeter);

    muteButton.setComponentID ("ZPHStyle_MuteButton");
    muteButton.setClickingTogglesState (true);
    muteButton.setButtonText ("MUTE");
    muteButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    muteButton.setColour (juce::TextButton::buttonColourId, skin::alertRed);
    muteButton.setColour (juce::TextButton::textColourOffId, skin::alertRed);
    muteButton.setColour (juce::TextButton::textColourOnId, skin::nearBlack);
    // The button has already toggled itself; its new state goes to the service, and refresh then
    // reads back what the mute node actually holds.
    muteButton.onClick = [this]
    {
        audioService.setMute (muteButton.getToggleState());
        refresh();
    };

    // The meter lies under the frame; the panel repaints too often to be buffered.
    addAndMakeVisible (levelMeter);
    addAndMakeVisible (backgroundFrame);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (level.valueFrame);
    addAndMakeVisible (level.valueLabel);
    addAndMakeVisible (level.control);
    addAndMakeVisible (muteButton);
}

OutputUI::~OutputUI() = default;

void OutputUI::refresh()
{
    level.refresh();

    const NodeProcessor<MuteProcessor> mute (audioService, ProcessorType::VoiceMute);
    // A missing mute node or parameter leaves the button as it is.
    if (auto* enable = mute.parameter (muteEnableIndex))
    {
        const bool muted = enable->getValue() != 0.0f;
        // lastMuteState is empty until the first reading, so the first refresh always sets the
        // button.
        if (muted != lastMuteState)
        {
            muteButton.setToggleState (muted, juce::dontSendNotification);
            lastMuteState = muted;
        }
    }
}

void OutputUI::resized()
{
    const auto area = hudPanelArea (getWidth(), getHeight());
    backgroundFrame.setBounds (area.frame);

    auto content = area.content;
    const int W2 = content.getWidth();
    const int unit = W2 / 8;
    // For a content area of 400 by 300, unit is 50 and stripH is 45. The title takes 200 of the
    // top strip, and the value box is 196 wide in the bottom strip reduced by 4.
    const int stripH = (int) ((float) content.getHeight() * 0.15f);

    auto top = content.removeFromTop (juce::jmin (content.getHeight(), stripH));
    titleLabel.setBounds (top.removeFromLeft (juce::jmin (W2, 4 * unit)));
    setLabelFont (titleLabel, 0.5f * (float) titleLabel.getHeight(), true);
    muteButton.setBounds (top.reduced (6, 0));

    auto bottom = content.removeFromBottom (juce::jmin (content.getHeight(), stripH)).reduced (4);
    level.setValueBox (bottom.withWidth (juce::jmax (0, (W2 - 8) / 2)));

    // In the middle, one unit of margin comes first, then the slider at two units, then one more
    // unit, and the meter takes whatever width is left.
    content.removeFromLeft (unit);
    level.control.setBounds (content.removeFromLeft (juce::jmin (content.getWidth(), 2 * unit)).reduced (6));
    content.removeFromLeft (juce::jmin (content.getWidth(), unit));
    levelMeter.setBounds (content.reduced (6));
}

} // namespace ambrel
