/*
 * Builds the main window's content. It creates every panel on the audio service, stacks them, and
 * keeps them in step with the services through refreshAll. resized places them by cutting the
 * centred content area into a header, two panel rows and a footer. Settings open as an overlay
 * built anew on each showSettings call, carrying the owned extra pages. decodeSkinAhead uses the
 * same bounds arithmetic as resized, so pictures decoded early match the sizes the panels later
 * get.
 */
#include "app/ZephyneUI.h"

#include "audio/ZephyneAudioService.h"
#include "services/ErrorMessageManager.h"
#include "services/PupackManager.h"
#include "services/PupackSelectorViewModel.h"
#include "settings_ui/ApplicationSettingsUI.h"
#include "ui/SkinPalette.h"
#include "ui/WindowSizes.h"

#include <cmath>

namespace ambrel
{

namespace
{
// Fractions of the content area: the margin of its width, the rest of its height. The four height
// shares add up to about one, so the rows fill the content area.
constexpr float sideMargin = 0.0139f;
constexpr float headerShare = 0.156f;
constexpr float topRowShare = 0.5216165f;
constexpr float footerShare = 0.04f;
constexpr float bottomRowShare = 0.28238344f;

// x, y, width and height each rounded to the nearest integer on its own, halves to even.
juce::Rectangle<int> snapped (float x, float y, float width, float height)
{
    // std::nearbyint follows the current rounding mode, which by default gives 2.5 as 2 and 3.5 as
    // 4.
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
        // Clamping keeps the cursor inside the span: with 10 left, take(15) gives 10 and leaves 0,
        // and every later take gets length 0 at the span's end.
        const float length = std::min (left, wanted);
        const std::pair<float, float> piece { next, length };
        next += length;
        left -= length;
        return piece;
    }

    std::pair<float, float> takeFromEnd (float wanted)
    {
        // Shrinks what is left from the far end without moving the front: with next 0 and 100
        // left, takeFromEnd(4) gives (96, 4) and leaves 96 for the front.
        const float length = std::min (left, wanted);
        left -= length;
        return { next + left, length };
    }

    std::pair<float, float> rest() const { return { next, left }; }

private:
    float next, left;
};

// The signal-flow strip spans the content area, which keeps the default window's proportions and
// is centred.
juce::Rectangle<int> signalFlowBounds (float width, float height)
{
    const auto content = getMainContentArea (width, height);
    return snapped (content.getX(), content.getY(), content.getWidth(), content.getHeight());
}
}

void ZephyneUI::decodeSkinAhead (PngDecodesAhead& decodes, juce::Rectangle<int> size)
{
    // The background gets the whole size and the signal-flow strip the bounds resized gives it,
    // both moved to the origin, so the decodes have the sizes the panels will ask for.
    BackGroundUI::decodeAhead (decodes, size.withZeroOrigin());
    SignalFlowUI::decodeAhead (decodes, signalFlowBounds ((float) size.getWidth(), (float) size.getHeight())
                                            .withZeroOrigin());
}

// Both voice panels dereference the library's selector view model, so it must exist before the
// main UI is built. refreshAll at the end loads each panel's state before the first paint.
ZephyneUI::ZephyneUI (ZephyneAudioService& service, PupackManager& library)
    : audioService (service)
    , pupackManager (library)
    , auxInputUI (service)
    , duckingUI (service)
    , mixLevelUI (service)
    , noiseGateUI (service)
    , outputUI (service)
    , reverbUI (service)
    , voiceInputUI (service, *library.getPupackSelectorViewModel())
    , voiceModelUI (service, *library.getPupackSelectorViewModel())
{
    // Bottom to top.
    for (auto* panel : std::initializer_list<juce::Component*> {
             &backGroundUI, &auxInputUI, &duckingUI, &mixLevelUI, &noiseGateUI, &outputUI, &reverbUI, &voiceInputUI,
             &voiceModelUI, &headerUI, &footerUI, &signalFlowUI, &cautionUI })
        addAndMakeVisible (panel);

    setOpaque (true);
    setBufferedToImage (false);
    refreshAll();
}

ZephyneUI::~ZephyneUI() = default;

juce::Array<juce::Component*> ZephyneUI::getBackgroundInputPanels() { return { &auxInputUI, &duckingUI, &mixLevelUI }; }

void ZephyneUI::refreshAll()
{
    ++refreshCount;

    voiceModelUI.refresh();
    auxInputUI.updateInputName();
    reverbUI.refresh();
    mixLevelUI.refresh();
    noiseGateUI.refresh();
    outputUI.refresh();
    duckingUI.refresh();

    const bool backgroundRouted = audioService.isBGMInputConnected();

    // The AUX input, ducking and mix level panels follow whether the service reports a background
    // input connected.
    for (auto* panel : getBackgroundInputPanels())
        panel->setEnabled (backgroundRouted);

    // The caution manager may not exist; when it does, it is only asked for an asynchronous
    // update, which runs after this refresh returns.
    if (auto* cautions = ErrorMessageManager::getInstance())
        cautions->triggerAsyncUpdate();
}

void ZephyneUI::showSettings (bool show)
{
    if (show)
    {
        // A new overlay each time; one already open goes when it takes its place, and the pages
        // move on to the new one.
        auto overlay = std::make_unique<ApplicationSettingsUI> (audioService, pupackManager);
        juce::Array<juce::Component*> pages;
        for (auto* page : settingsPages)
            pages.add (page);
        overlay->setExtraPages (pages);

        // The old overlay is unhooked before the assignment destroys it. The new one, added last,
        // sits above every panel, the caution banner included.
        if (settingsOverlay != nullptr)
            removeChildComponent (settingsOverlay.get());
        settingsOverlay = std::move (overlay);
        addAndMakeVisible (*settingsOverlay);
    }
    else if (settingsOverlay != nullptr)
    {
        removeChildComponent (settingsOverlay.get());
        settingsOverlay.reset();
    }

    // Runs in both cases, so a new overlay gets the full bounds at once.
    resized();
}

bool ZephyneUI::isSettingsShown() const { return settingsOverlay != nullptr && settingsOverlay->isVisible(); }

// A page added while an overlay is open reaches it only when showSettings(true) builds the next
// one.
void ZephyneUI::addSettingsPage (std::unique_ptr<juce::Component> page) { settingsPages.add (page.release()); }

void ZephyneUI::paint (juce::Graphics& g) { g.fillAll (skin::nearBlack); }

void ZephyneUI::resized()
{
    const auto whole = getLocalBounds();
    backGroundUI.setBounds (whole);
    cautionUI.setBounds (whole);

    if (settingsOverlay != nullptr)
        settingsOverlay->setBounds (whole);

    // The content keeps the default window's proportions and is centred.
    const auto content = getMainContentArea ((float) getWidth(), (float) getHeight());
    const float x0 = content.getX(), y0 = content.getY(), cw = content.getWidth(), ch = content.getHeight();

    signalFlowUI.setBounds (signalFlowBounds ((float) getWidth(), (float) getHeight()));

    // With a content area 1000 wide, the margin is 13.9 and the panels span 972.2. innerWidth
    // never goes below zero.
    const float margin = sideMargin * cw;
    const float innerX = x0 + margin;
    const float innerWidth = std::max (0.0f, cw - 2.0f * margin);

    Span rows (y0, ch);

    const auto header = rows.take (std::min (ch, headerShare * ch));
    headerUI.setBounds (snapped (innerX, header.first, innerWidth, header.second));

    const auto top = rows.take (topRowShare * ch);
    {
        Span columns (innerX, innerWidth);
        const auto voiceInput = columns.take (std::min (innerWidth, (2.0f * innerWidth / 3.0f) * skin::goldenMinor));
        const auto voiceModel = columns.take ((2.0f * innerWidth / 3.0f) * skin::goldenMajor);
        // This take is dropped: it leaves an empty column between the voice model panel and the
        // output panel, which gets the rest of the row.
        columns.take ((innerWidth / 3.0f) * skin::goldenMinor);
        const auto output = columns.rest();
        voiceInputUI.setBounds (snapped (voiceInput.first, top.first, voiceInput.second, top.second));
        voiceModelUI.setBounds (snapped (voiceModel.first, top.first, voiceModel.second, top.second));
        outputUI.setBounds (snapped (output.first, top.first, output.second, top.second));
    }

    // The footer comes off the end before the bottom row is taken, so any shortfall falls on the
    // bottom row. At ch 600 the header takes 93.6, the top row 312.97, the footer 24 from 576, and
    // the bottom row 169.43 from 406.57.
    const auto footer = rows.takeFromEnd (footerShare * ch);
    footerUI.setBounds (snapped (innerX, footer.first, innerWidth, footer.second));

    const auto bottom = rows.take (bottomRowShare * ch);
    {
        Span columns (innerX, innerWidth);
        const auto aux = columns.take (std::min (innerWidth, (innerWidth / 3.0f) * skin::goldenMinor));
        auxInputUI.setBounds (snapped (aux.first, bottom.first, aux.second, bottom.second));

        const auto ducking = columns.take ((innerWidth / 3.0f) * skin::goldenMajor);
        // Ducking, mix level and reverb take fixed fractions of the inner width. The noise gate
        // gets what remains, which is zero if they use it all.
        const auto mixLevel = columns.take (innerWidth / 6.0f);
        const auto reverb = columns.take (innerWidth / 3.0f);
        const auto noiseGate = columns.rest();
        duckingUI.setBounds (snapped (ducking.first, bottom.first, ducking.second, bottom.second));
        mixLevelUI.setBounds (snapped (mixLevel.first, bottom.first, mixLevel.second, bottom.second));
        reverbUI.setBounds (snapped (reverb.first, bottom.first, reverb.second, bottom.second));
        noiseGateUI.setBounds (snapped (noiseGate.first, bottom.first, noiseGate.second, bottom.second));
    }
}

} // namespace ambrel
