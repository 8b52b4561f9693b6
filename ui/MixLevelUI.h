#pragma once

#include "ui/LevelKnobPanel.h"

namespace ambrel
{

class ZephyneAudioService;

// The background input's gain in the mixer. The main UI disables it while no background input
// is routed.
class MixLevelUI : public LevelKnobPanel
{
public:
    explicit MixLevelUI (const ZephyneAudioService& audioService);
    ~MixLevelUI() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixLevelUI)
};

} // namespace ambrel
