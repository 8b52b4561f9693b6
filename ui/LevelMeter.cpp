#include "ui/LevelMeter.h"

#include "ui/SkinPalette.h"

#include "BinaryData.h"

namespace ambrel
{

namespace
{
constexpr int pollIntervalMs = 41;
}

LevelMeter::LevelMeter()
{
    scaleImage.setImage (juce::ImageCache::getFromMemory (BinaryData::level_meter_scale_guide_png,
                                                          BinaryData::level_meter_scale_guide_pngSize));
    scaleImage.setOverlayColour (skin::white);
    barImage.setImage (juce::ImageCache::getFromMemory (BinaryData::level_meter_max_gradient_png,
                                                        BinaryData::level_meter_max_gradient_pngSize));
    addAndMakeVisible (scaleImage);
    startTimer (pollIntervalMs);
}

LevelMeter::~LevelMeter() { stopTimer(); }

void LevelMeter::setLevel (float decibels)
{
    const auto clamped = juce::jlimit (minimumDecibels, maximumDecibels, decibels);
    level = (clamped - minimumDecibels) / (maximumDecibels - minimumDecibels);
}

void LevelMeter::timerCallback()
{
    if (levelSource)
        levelSource();
}

void LevelMeter::resized()
{
    if (getWidth() > 0 && getHeight() > 0)
        scaleImage.setTransformToFit (getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto& bar = barImage.getImage();
    const float iw = (float) bar.getWidth();
    const float ih = (float) bar.getHeight();
    if (iw <= 0.0f || ih <= 0.0f)
        return;

    const float W = (float) getWidth();
    const float H = (float) getHeight();
    const float sy = (1.0f - level) * ih;
    const float sh = ih * level;

    // The bar stretches over the whole widget; the scale above it keeps its proportions.
    g.drawImage (bar, 0, (int) (H / ih * sy), (int) (W / iw * iw), (int) (H / ih * sh), 0, (int) sy, (int) iw, (int) sh,
                 false);
}

} // namespace ambrel
