#pragma once

#include "ui/Slice9.h"
#include "ui/VoiceModelComponent.h"

#include "services/PupackSelectorViewModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>

namespace ambrel
{

class ZephyneAudioService;

// The voice-model panel: the BYPASS button of the voice conversion and the two selection slots,
// each with its frame, check mark, package picture and target drop-down; a transparent button
// over the slot that is not selected selects it. It follows the view model as its listener and
// the bypass flags at the main UI's refresh; it has no timer.
class VoiceModelUI : public juce::Component, public PupackSelectorViewModel::Listener
{
public:
    // Rebuilds the view model's items, which applies the saved selection.
    VoiceModelUI (ZephyneAudioService& audioService, PupackSelectorViewModel& viewModel);
    ~VoiceModelUI() override;

    void pupackSelectorChanged() override;

    // Pulls the voice conversion's bypass flag into the button and the slots.
    void refresh();

    void setBypassed (bool bypassed);
    void updateControlAlpha (int selectedSlot, bool bypassed);

    void resized() override;
    void paint (juce::Graphics&) override {}

    // One selection slot's controls, for the owner's tests and pictures.
    struct Slot
    {
        Slice9 frame;
        juce::DrawableImage picture;
        juce::DrawableImage check;
        juce::TextButton button;
        VoiceModelComponent dropDown;
        juce::String lastTarget; // whose picture is shown
    };

    Slot& getSlot (int index) { return *slots[(size_t) index]; }
    juce::TextButton& getBypassButton() noexcept { return bypassButton; }
    const juce::Image& getCheckedImage() const noexcept { return checkedImage; }
    const juce::Image& getPlaceholderImage() const noexcept { return placeholderImage; }

private:
    ZephyneAudioService& audioService;
    PupackSelectorViewModel& viewModel;
    Slice9 backgroundFrame;
    juce::Label titleLabel;
    Slot slotA, slotB;
    const std::array<Slot*, 2> slots { &slotA, &slotB };
    const int firstItemId = 1;
    std::map<int, juce::String> itemIdentifiers; // drop-down item ID to package, alike in both
    juce::StringArray listedItems;               // what the drop-downs were filled with
    bool dropDownsFilled = false;
    juce::TextButton bypassButton;
    juce::Image placeholderImage, checkedImage, uncheckedImage;

    void setUpSlot (int index);
    juce::StringArray itemsToList() const;
    void fillDropDowns();
    void showSelections();
    bool showPicture (int index);
    void bringSelectedSlotForward (int selectedSlot);
    void selectSlot (int index);
    void dropDownChanged (int index);
    void targetChanged (int index);
    juce::String identifierFor (int itemId) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceModelUI)
};

} // namespace ambrel
