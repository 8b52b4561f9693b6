#pragma once

#include "ui/LevelKnobPanel.h"

namespace ambrel
{

class ZephyneAudioService;

// The noise gate's trigger level.
class NoiseGateUI : public LevelKnobPanel
{
public:
    explicit NoiseGateUI (const ZephyneAudioService& audioService);
    ~NoiseGateUI() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseGateUI)
};

} // namespace ambrel
