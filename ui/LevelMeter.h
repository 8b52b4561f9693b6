#pragma once

#include "ui/FramePoll.h"
#include "ui/ScaledImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ambrel
{

// A vertical level bar from -65 dB to +12 dB: the lower part of a gradient image under a scale
// image. It polls its owner's level source about every 41 ms, on its window's refreshes; the
// source calls setLevel and then repaintChangedBar when the reading has changed. Both images are drawn at 1:1 from copies made
// for the meter's size: it repaints some 24 times a second, and everything behind it with it.
class LevelMeter : public juce::Component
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

    // Repaints only the rows between the bar's top as last repainted and its top now (nothing
    // when the level moved by less than a row): the rest of the meter looks the same.
    void repaintChangedBar();

    void paint (juce::Graphics& g) override;
    void resized() override;

    // One poll of the level source; nothing without one.
    void poll();

private:
    float level = 0.0f;
    const float minimumDecibels = -65.0f;
    const float maximumDecibels = 12.0f;
    ScaledImage scaleSource;
    juce::ImageComponent scaleImage; // over the bar, the size of its picture
    ScaledImage barImage;
    int repaintedBarTop = 0;
    FramePoll framePoll;

    int barTop() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

} // namespace ambrel
