/*
 * Binds a level knob panel to one gain parameter of the mixer, titled by the MainUI_MixLevel key.
 */
#include "ui/MixLevelUI.h"

#include "audio/MixerProcessor.h"
#include "ui/NodeProcessor.h"

namespace ambrel
{

namespace
{
// Position 1 of the mixer's parameter list.
constexpr int channelBGainIndex = 1;
}

MixLevelUI::MixLevelUI (const ZephyneAudioService& audioService)
    : LevelKnobPanel ("MainUI_MixLevel",
                      parameterOf<MixerProcessor> (audioService, ProcessorType::Mixer, channelBGainIndex), true)
{
}

MixLevelUI::~MixLevelUI() = default;

} // namespace ambrel
