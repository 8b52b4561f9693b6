#pragma once

#include "ui/FramePoll.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

namespace ambrel
{

class ZephyneAudioService;

// The ducking panel: OFF, WEAK and STRONG choose how far the background input is lowered while
// the speaker talks, three curves show the choice, and two indicators show the ducking
// processor's live state. The buttons and curves follow the main UI's refresh; only the
// indicators poll, on their window's refreshes.
class DuckingUI : public juce::Component
{
public:
    // Lights while the processor hears the voice.
    class RippleIndicator : public juce::Component
    {
    public:
        explicit RippleIndicator (const ZephyneAudioService& audioService);
        ~RippleIndicator() override;

        void resized() override;
        // Shows the processor's state when it changed since the last poll.
        void poll();

        juce::Colour getColour() const { return image.getOverlayColour(); }

    private:
        const ZephyneAudioService& audioService;
        juce::DrawableImage image;
        bool lastState = false;
        FramePoll framePoll;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RippleIndicator)
    };

    // A red dot while the background is actually being lowered.
    class ReactorIndicator : public juce::Component
    {
    public:
        explicit ReactorIndicator (const ZephyneAudioService& audioService);
        ~ReactorIndicator() override;

        void resized() override;
        // Shows the processor's state when it changed since the last poll.
        void poll();

        float getDotOpacity() const { return image.getOpacity(); }

    private:
        const ZephyneAudioService& audioService;
        juce::DrawableImage image;
        bool lastState = false;
        FramePoll framePoll;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReactorIndicator)
    };

    explicit DuckingUI (const ZephyneAudioService& audioService);
    ~DuckingUI() override;

    // Pulls the processor's choice into the buttons and curves when it changed since last shown.
    void refresh();

    void enablementChanged() override;
    void resized() override;
    void paint (juce::Graphics&) override {}

    // 1 OFF, 2 WEAK, 3 STRONG, 0 none (the panel was disabled at the last change).
    int getShownChoice() const noexcept { return shownChoice; }

    juce::TextButton& getButton (int index) { return *buttons[(size_t) index]; }
    juce::DrawableImage& getCurve (int index) { return *curves[(size_t) index]; }
    RippleIndicator& getRippleIndicator() noexcept { return rippleIndicator; }
    ReactorIndicator& getReactorIndicator() noexcept { return reactorIndicator; }

private:
    const ZephyneAudioService& audioService;
    juce::Label titleLabel;
    juce::TextButton offButton, weakButton, strongButton;
    RippleIndicator rippleIndicator;
    ReactorIndicator reactorIndicator;
    juce::DrawableImage flatImage, weakImage, strongImage;
    const std::array<juce::TextButton*, 3> buttons { &offButton, &weakButton, &strongButton };
    const std::array<juce::DrawableImage*, 3> curves { &flatImage, &weakImage, &strongImage };
    int shownChoice = 0;
    std::optional<float> lastValue;

    void buttonClicked (int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DuckingUI)
};

} // namespace ambrel
