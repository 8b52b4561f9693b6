/*
 * Binds a level knob panel to the noise gate's trigger level, titled by the MainUI_NoiseGate key.
 */
#include "ui/NoiseGateUI.h"

#include "audio/NoiseGateProcessor.h"
#include "ui/NodeProcessor.h"

namespace ambrel
{

namespace
{
constexpr int triggerLevelIndex = 0;
}

// The source looks the gate up again at each use, so a replaced processor is still found.
NoiseGateUI::NoiseGateUI (const ZephyneAudioService& audioService)
    : LevelKnobPanel ("MainUI_NoiseGate",
                      parameterOf<NoiseGateProcessor> (audioService, ProcessorType::NoiseGate, triggerLevelIndex),
                      false)
{
}

NoiseGateUI::~NoiseGateUI() = default;

} // namespace ambrel
