#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace ambrel
{

class PngDecodesAhead;

// The signal-flow picture laid over the main window's panels: four layered frames of the path
// from the voice input through the conversion to the output, one set for conversion active and
// one for bypassed, with a shared part and an annotation line. It ignores the mouse, so clicks
// reach the panels beneath. The frames keep their start opacities: the timer is never started.
//
// Every picture is decoded at the size it is shown, and again only when that size changes: the
// frames' sources are eight 2154 x 792 pictures. The set not on show is decoded after the strip
// has been painted, so the start waits for one set only.
class SignalFlowUI : public juce::Component, public juce::Timer, private juce::AsyncUpdater
{
public:
    // A triangle from 0 at phase 0 to 1 at pi and back to 0 at 2 pi.
    struct Oscillator
    {
        float value = 0.0f;
        float phase = 0.0f;
        float step = 0.0f;

        void evaluate();
    };

    SignalFlowUI();
    ~SignalFlowUI() override;

    void setBypassed (bool bypassed);
    bool isShowingBypassed() const noexcept { return bypassed; }

    void timerCallback() override;
    void resized() override;
    void paint (juce::Graphics&) override;

    // Starts decoding what a strip of that size shows with conversion active, before it exists.
    static void decodeAhead (PngDecodesAhead&, juce::Rectangle<int> size);

    const juce::DrawableImage& getFrame (int index) const { return *frames[(size_t) index]; }
    const juce::DrawableImage& getSharedImage() const noexcept { return sharedImage; }
    const juce::DrawableImage& getAnnotationLine() const noexcept { return annotationLine; }

private:
    static constexpr int numFrames = 4;

    // One set of frames as decoded for one size.
    struct FrameSet
    {
        std::array<juce::Image, numFrames> images;
        juce::Rectangle<int> size;
    };

    juce::CriticalSection lock;
    FrameSet bypassOffImages;
    FrameSet bypassOnImages;
    juce::Rectangle<int> frameBox; // where the frames show, in whole pixels
    std::array<std::unique_ptr<juce::DrawableImage>, numFrames> frames;
    juce::DrawableImage sharedImage;
    juce::DrawableImage annotationLine;
    std::array<Oscillator, numFrames> oscillators;
    bool bypassed = false;

    static float opacityFor (const Oscillator& oscillator);

    void showFrames();
    FrameSet& hiddenSet() noexcept { return bypassed ? bypassOffImages : bypassOnImages; }
    void decodeFor (FrameSet& set, bool bypassedSet) const;
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignalFlowUI)
};

} // namespace ambrel
