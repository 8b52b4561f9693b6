#include "app/ZephyneUI.h"

#include "audio/ZephyneAudioService.h"
#include "services/ErrorMessageManager.h"
#include "services/PupackManager.h"
#include "ui/AuxInputUI.h"
#include "ui/BackGroundUI.h"
#include "ui/CautionUI.h"
#include "ui/FooterUI.h"
#include "ui/HeaderUI.h"
#include "ui/WindowSizes.h"

#include <cmath>

namespace ambrel
{

namespace
{
constexpr float sideMargin = 0.0139f;
constexpr float headerShare = 0.156f;
constexpr float topRowShare = 0.5216165f;
constexpr float footerShare = 0.04f;
constexpr float bottomRowShare = 0.28238344f;
constexpr float goldenMinor = 0.38197097f;
constexpr float goldenMajor = 0.61802906f;

// x, y, width and height each rounded to the nearest integer on its own, halves to even.
juce::Rectangle<int> snapped (float x, float y, float width, float height)
{
    auto r = [] (float v) { return (int) std::nearbyint (v); };
    return { r (x), r (y), r (width), r (height) };
}

// Takes lengths off the front of a span; never more than what is left.
class Span
{
public:
    Span (float start, float length)
        : next (start)
        , left (length)
    {
    }

    // Start and length of the piece taken.
    std::pair<float, float> take (float wanted)
    {
        const float length = std::min (left, wanted);
        const std::pair<float, float> piece { next, length };
        next += length;
        left -= length;
        return piece;
    }

    std::pair<float, float> takeFromEnd (float wanted)
    {
        const float length = std::min (left, wanted);
        left -= length;
        return { next + left, length };
    }

    std::pair<float, float> rest() const { return { next, left }; }

private:
    float next, left;
};
}

ZephyneUI::ZephyneUI (ZephyneAudioService& service, PupackManager& library)
    : audioService (service)
    , pupackManager (library)
{
    auxInputUI = std::make_unique<AuxInputUI> (audioService);
    backGroundUI = std::make_unique<BackGroundUI>();
    // TODO(panels): DuckingUI on audioService.getProcessorNode (ProcessorType::Ducking)
    footerUI = std::make_unique<FooterUI>();
    headerUI = std::make_unique<HeaderUI>();
    // TODO(panels): MixLevelUI (mixer node), NoiseGateUI (noise-gate node), OutputUI (audio service),
    // ReverbUI (reverb node), VoiceInputUI and VoiceModelUI (audio service, selection view model),
    // SignalFlowUI, in this order.
    cautionUI = std::make_unique<CautionUI>();

    // Bottom to top.
    for (auto* panel : std::initializer_list<juce::Component*> { backGroundUI.get(), auxInputUI.get(),
                                                                 // TODO(panels): ducking, mix level, noise gate,
                                                                 // output, reverb, voice input, voice model
                                                                 headerUI.get(), footerUI.get(),
                                                                 // TODO(panels): signal flow
                                                                 cautionUI.get() })
        addAndMakeVisible (panel);

    setOpaque (true);
    setBufferedToImage (false);
    refreshAll();
}

ZephyneUI::~ZephyneUI()
{
    settingsPages.clear();

    cautionUI.reset();
    // TODO(panels): SignalFlowUI, VoiceModelUI, VoiceInputUI, ReverbUI, OutputUI, NoiseGateUI, MixLevelUI
    headerUI.reset();
    footerUI.reset();
    // TODO(panels): DuckingUI
    backGroundUI.reset();
    auxInputUI.reset();

    settingsOverlay.reset();
}

juce::Array<juce::Component*> ZephyneUI::getBackgroundInputPanels() const
{
    // TODO(panels): the ducking and mix-level panels join the AUX input panel.
    return { auxInputUI.get() };
}

void ZephyneUI::refreshAll()
{
    ++refreshCount;

    // TODO(panels): VoiceModelUI::refresh first.
    auxInputUI->updateInputName();
    // TODO(panels): ReverbUI, MixLevelUI, NoiseGateUI, OutputUI, DuckingUI refresh, in this order.

    const bool backgroundRouted = audioService.isBGMInputConnected();

    for (auto* panel : getBackgroundInputPanels())
        panel->setEnabled (backgroundRouted);

    if (auto* cautions = ErrorMessageManager::getInstance())
        cautions->triggerAsyncUpdate();
}

void ZephyneUI::showSettings (bool show)
{
    if (settingsOverlay != nullptr)
    {
        removeChildComponent (settingsOverlay.get());
        settingsOverlay.reset();
    }

    if (show)
    {
        // TODO(settingspages): a new ApplicationSettingsUI (audio service, package library), given the
        // extra pages with setExtraPages (settingsPages), added on top.
        juce::ignoreUnused (pupackManager);
    }

    resized();
}

bool ZephyneUI::isSettingsShown() const { return settingsOverlay != nullptr && settingsOverlay->isVisible(); }

void ZephyneUI::addSettingsPage (std::unique_ptr<juce::Component> page) { settingsPages.add (page.release()); }

void ZephyneUI::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xff030407)); }

void ZephyneUI::resized()
{
    const auto whole = getLocalBounds();
    backGroundUI->setBounds (whole);
    cautionUI->setBounds (whole);

    if (settingsOverlay != nullptr)
        settingsOverlay->setBounds (whole);

    // The content keeps the default window's proportions and is centred.
    const int D = getDefaultWindowWidth();
    const int Dh = (int) (D / 1.6);
    const float aspect = (float) D / (float) Dh;
    const float W = (float) getWidth(), H = (float) getHeight();

    float cw = aspect * H, ch = H;

    if (W / H < aspect)
    {
        cw = W;
        ch = ((float) Dh / (float) D) * W;
    }
    else if (! (W / H > aspect))
    {
        cw = ((float) D / (float) Dh) * H;
    }

    const float x0 = W * 0.5f - cw * 0.5f;
    const float y0 = H * 0.5f - ch * 0.5f;

    // TODO(panels): SignalFlowUI gets snapped (x0, y0, cw, ch).

    const float margin = sideMargin * cw;
    const float innerX = x0 + margin;
    const float innerWidth = std::max (0.0f, cw - 2.0f * margin);

    Span rows (y0, ch);

    const auto header = rows.take (std::min (ch, headerShare * ch));
    headerUI->setBounds (snapped (innerX, header.first, innerWidth, header.second));

    const auto top = rows.take (topRowShare * ch);
    {
        Span columns (innerX, innerWidth);
        const auto voiceInput = columns.take (std::min (innerWidth, (2.0f * innerWidth / 3.0f) * goldenMinor));
        const auto voiceModel = columns.take ((2.0f * innerWidth / 3.0f) * goldenMajor);
        columns.take ((innerWidth / 3.0f) * goldenMinor);
        const auto output = columns.rest();
        juce::ignoreUnused (voiceInput, voiceModel, output);
        // TODO(panels): VoiceInputUI, VoiceModelUI and OutputUI get these columns of the top row.
    }

    const auto footer = rows.takeFromEnd (footerShare * ch);
    footerUI->setBounds (snapped (innerX, footer.first, innerWidth, footer.second));

    const auto bottom = rows.take (bottomRowShare * ch);
    {
        Span columns (innerX, innerWidth);
        const auto aux = columns.take (std::min (innerWidth, (innerWidth / 3.0f) * goldenMinor));
        auxInputUI->setBounds (snapped (aux.first, bottom.first, aux.second, bottom.second));

        const auto ducking = columns.take ((innerWidth / 3.0f) * goldenMajor);
        const auto mixLevel = columns.take (innerWidth / 6.0f);
        const auto reverb = columns.take (innerWidth / 3.0f);
        const auto noiseGate = columns.rest();
        juce::ignoreUnused (ducking, mixLevel, reverb, noiseGate);
        // TODO(panels): DuckingUI, MixLevelUI, ReverbUI and NoiseGateUI get these columns of the bottom row.
    }
    juce::ignoreUnused (top);
}

} // namespace ambrel
