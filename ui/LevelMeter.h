#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ambrel
{

// A vertical level bar from -65 dB to +12 dB: the lower part of a gradient image under a scale
// image. It polls its owner's level source every 41 ms; the source calls setLevel and repaints
// when the reading has changed.
class LevelMeter : public juce::Component, private juce::Timer
{
public:
    LevelMeter();
    ~LevelMeter() override;

    // Set by the owner right after constructing the widget.
    std::function<void()> levelSource;

    // Clamps to the meter's range; the caller repaints.
    void setLevel (float decibels);

    // The shown height as a share of the whole, 0 to 1.
    float getLevel() const noexcept { return level; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    // One poll of the level source; nothing without one.
    void timerCallback() override;

private:
    float level = 0.0f;
    const float minimumDecibels = -65.0f;
    const float maximumDecibels = 12.0f;
    juce::DrawableImage scaleImage;
    juce::DrawableImage barImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

} // namespace ambrel
