/*
 * Shows the current device's input level as a meter. A 50 ms timer polls the device manager's
 * level getter and repaints only when the level moved by more than 0.005; paint hands the
 * look-and-feel a cube-rooted level.
 */
#include "settings_ui/SimpleDeviceManagerInputLevelMeter.h"

#include <cmath>

namespace ambrel
{

namespace
{
constexpr int periodMs = 50;
constexpr float repaintStep = 0.005f;
} // namespace

SimpleDeviceManagerInputLevelMeter::SimpleDeviceManagerInputLevelMeter (juce::AudioDeviceManager& m)
    : manager (m)
    , inputLevelGetter (m.getInputLevelGetter())
{
    startTimer (periodMs);
}

SimpleDeviceManagerInputLevelMeter::~SimpleDeviceManagerInputLevelMeter() { stopTimer(); }

void SimpleDeviceManagerInputLevelMeter::timerCallback()
{
    // While hidden the stored level drops to zero, so the first poll after showing again compares
    // against silence and repaints.
    if (! isShowing())
    {
        level = 0.0f;
        return;
    }

    const auto newLevel = (float) inputLevelGetter->getCurrentLevel();
    if (std::abs (level - newLevel) > repaintStep)
    {
        level = newLevel;
        repaint();
    }
}

void SimpleDeviceManagerInputLevelMeter::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // The cube root lifts quiet levels into view.
    getLookAndFeel().drawLevelMeter (g, getWidth(), getHeight(), std::cbrt (level));
}

} // namespace ambrel
