/*
 * Builds and drives the voice-model panel: a title, a BYPASS toggle and two selection slots whose
 * drop-downs list the view model's packages. The view model's change notice runs
 * pupackSelectorChanged, which refills both drop-downs only when the listed packages differ, then
 * shows each slot's selection, picture, check mark, transparency and stacking. User picks flow
 * back through dropDownChanged or targetChanged into setSlotIdentifier. itemIdentifiers maps
 * drop-down item IDs to package identifiers for both slots at once, so it is rebuilt together with
 * the menus. refresh reads the bypass flag from the audio service, and setBypassed spreads it to
 * the slots and to sibling SignalFlowUI panels.
 */
#include "ui/VoiceModelUI.h"

#include "ui/PanelLayout.h"
#include "ui/SignalFlowUI.h"
#include "ui/SkinPalette.h"

#include "audio/ZephyneAudioService.h"

#include "BinaryData.h"

namespace ambrel
{

namespace
{
const juce::Colour bypassAmber { 0xffe6a84a };
constexpr float unselectedFrameAlpha = 0.3f;

// The layout inside the panel frame's content area.
constexpr float titleRowShare = 0.15f;     // of the content height: the title and BYPASS row
constexpr float titleWidthShare = 0.67f;   // of the content width: the title; BYPASS the rest
constexpr int bypassSideInset = 6;         // on each side of BYPASS
constexpr int slotInset = 6;               // around each slot's half of the rest
constexpr int slotFrameVerticalInset = 12; // more above and below the slot's frame
// The slot frame's width in units: the check mark 1, the package picture 2, the drop-down 6.
constexpr int slotUnits = 9;
constexpr int checkMarkUnits = 1;
constexpr int pictureUnits = 2;
constexpr int imageColumnUnits = checkMarkUnits + pictureUnits;
constexpr int dropDownUnits = 6;
constexpr int imageColumnInset = 4;
constexpr int imageInset = 2;
constexpr float dropDownMarginShare = 0.3f; // of the frame's height, above and below the drop-down
constexpr int dropDownInset = 6;
} // namespace

VoiceModelUI::VoiceModelUI (ZephyneAudioService& service, PupackSelectorViewModel& model)
    : audioService (service)
    , viewModel (model)
{
    // Decoded once here; showPicture and the check-mark updates reuse these images instead of
    // decoding again.
    placeholderImage = embeddedImage (BinaryData::symbol_image_placeholder_png,
                                      BinaryData::symbol_image_placeholder_pngSize);
    checkedImage = embeddedImage (BinaryData::checkmark_check_png, BinaryData::checkmark_check_pngSize);
    uncheckedImage = embeddedImage (BinaryData::checkmark_uncheck_png, BinaryData::checkmark_uncheck_pngSize);

    setUpHudPanelFrame (backgroundFrame);
    titleLabel.setText (TRANS ("MainUI_VoiceConversionModel"), juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centredLeft);

    bypassButton.setComponentID ("ZPHStyle_BypassButton");
    bypassButton.setClickingTogglesState (true);
    bypassButton.setButtonText ("BYPASS");
    bypassButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    bypassButton.setColour (juce::TextButton::buttonColourId, bypassAmber);
    bypassButton.setColour (juce::TextButton::textColourOffId, bypassAmber);
    bypassButton.setColour (juce::TextButton::textColourOnId, skin::nearBlack);
    // Clicking toggles the state before onClick runs, so getToggleState is already the new value;
    // refresh then reads the node's flag back, so the button ends up showing what the service
    // holds.
    bypassButton.onClick = [this]
    {
        // The audio service keeps both bypass flags together; the panel only shows them.
        audioService.setLarynthBypassed (bypassButton.getToggleState());
        refresh();
    };

    addAndMakeVisible (backgroundFrame);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (bypassButton);

    setUpSlot (0);
    setUpSlot (1);

    // The listener is registered before the rebuild so that a change the rebuild announces already
    // reaches pupackSelectorChanged; both slots were set up above, so their controls exist by
    // then.
    viewModel.addListener (this);
    viewModel.rebuildItems();
    // The panel is rendered into a cached image, which is drawn again only after a repaint of the
    // panel or a child.
    setBufferedToImage (true);
}

VoiceModelUI::~VoiceModelUI() { viewModel.removeListener (this); }

void VoiceModelUI::setUpSlot (int index)
{
    // index is 0 or 1; slots holds slotA then slotB.
    auto& slot = *slots[(size_t) index];

    // The four insets given with the nine-slice frame match those in the resource name, so its
    // corners keep their size when the frame stretches.
    slot.frame.setImage (embeddedImage (BinaryData::button_large_default_slice9_l52_t52_r53_b53_png,
                                        BinaryData::button_large_default_slice9_l52_t52_r53_b53_pngSize),
                         { 52, 52, 53, 53 });
    slot.frame.setOverlayColour (skin::accentBlue);
    slot.picture.setImage (placeholderImage);
    slot.picture.setOverlayColour (skin::white);
    slot.check.setImage (uncheckedImage);
    slot.check.setOverlayColour (skin::activeCyan);

    slot.button.setComponentID ("Transparent_PupackSlotButton");
    slot.button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Each handler captures the slot index by value, so one set of member functions serves both
    // slots.
    slot.button.onClick = [this, index] { selectSlot (index); };

    slot.dropDown.setComponentID ("ZPHStyle_PupackTargetDropDown");
    slot.dropDown.comboBox.onChange = [this, index] { dropDownChanged (index); };
    slot.dropDown.onTargetChanged = [this, index] { targetChanged (index); };

    // Children added later lie above earlier ones: the frame covers the picture and check mark,
    // and the transparent button starts on top of everything until bringSelectedSlotForward lifts
    // the selected slot's drop-down above it.
    for (auto* c : std::initializer_list<juce::Component*> { &slot.picture, &slot.check, &slot.frame, &slot.dropDown,
                                                             &slot.button })
        addAndMakeVisible (c);
}

// An unknown ID, including 0 for no selection, gives an empty identifier, which callers compare
// with the slot's stored identifier.
juce::String VoiceModelUI::identifierFor (int itemId) const
{
    const auto found = itemIdentifiers.find (itemId);
    return found != itemIdentifiers.end() ? found->second : juce::String();
}

void VoiceModelUI::pupackSelectorChanged()
{
    // A voice change (a remote command may bring many in a row) touches only what shows it: the
    // drop-downs are filled again only when the packages they list changed, and each control
    // repaints itself when what it shows changes.
    if (auto items = itemsToList(); ! dropDownsFilled || items != listedItems)
    {
        listedItems = std::move (items);
        dropDownsFilled = true;
        fillDropDowns();
    }
    showSelections();

    // showPicture stands first in the expression so that || cannot skip it: both slots are always
    // updated.
    bool picturesChanged = false;
    for (int i = 0; i < 2; ++i)
        picturesChanged = showPicture (i) || picturesChanged;

    const int selected = viewModel.getSelectedSlot();
    slotA.check.setImage (selected == 0 ? checkedImage : uncheckedImage);
    // Any selected value other than 0 checks slot B.
    slotB.check.setImage (selected == 0 ? uncheckedImage : checkedImage);

    // The bypass state comes from the button, which refresh keeps in step with the audio service.
    updateControlAlpha (selected, bypassButton.getToggleState());
    bringSelectedSlotForward (selected);

    // A new picture is fitted to its box.
    if (picturesChanged)
        resized();
}

// Builds a flat fingerprint of what the drop-downs would list, so pupackSelectorChanged can
// compare it with listedItems instead of rebuilding menus. It follows the same branch and order as
// fillDropDowns: outside normal mode identifier and display-name pairs, in normal mode each target
// followed by its narrators' identifier and narrator pairs.
juce::StringArray VoiceModelUI::itemsToList() const
{
    juce::StringArray items;

    if (viewModel.getRunMode() != RunMode::normal)
    {
        for (int k = 0; k < viewModel.getNumItems(); ++k)
        {
            const auto& item = viewModel.findItemByOrder (k);
            items.add (item.identifier);
            items.add (item.displayName);
        }
        return items;
    }

    for (const auto& target : viewModel.getTargetIdentifiers())
    {
        // A target's narrators follow it after a line break, which no name holds.
        items.add ("\n" + target);
        // Renaming a narrator or moving one to another target changes this list and so forces a
        // refill.
        for (const auto& identifier : viewModel.getNarratorIdentifiers (target))
        {
            items.add (identifier);
            items.add (viewModel.findItem (identifier).getNarrator());
        }
    }
    return items;
}

// Rebuilds both drop-downs and itemIdentifiers from scratch. IDs start at firstItemId because a
// combo box treats ID 0 as nothing selected.
void VoiceModelUI::fillDropDowns()
{
    itemIdentifiers.clear();

    if (viewModel.getRunMode() != RunMode::normal)
    {
        // Every package by its display name, in list order.
        juce::StringArray names;
        for (int k = 0; k < viewModel.getNumItems(); ++k)
        {
            const auto& item = viewModel.findItemByOrder (k);
            // addItemList numbers items consecutively from firstItemId, so package k gets ID
            // firstItemId + k: with three packages, IDs 1, 2 and 3, matching the map.
            itemIdentifiers[firstItemId + k] = item.identifier;
            names.add (item.displayName);
        }

        for (int i = 0; i < 2; ++i)
        {
            auto& combo = slots[(size_t) i]->dropDown.comboBox;
            combo.clear (juce::sendNotificationAsync);
            combo.addItemList (names, firstItemId);
            combo.setTextWhenNoChoicesAvailable (TRANS ("VoiceModel_NoPupack"));
            combo.setTextWhenNothingSelected (TRANS ("VoiceModel_NoPupackSelection"));
        }
        return;
    }

    // Target characters as sub-menus of their narrators.
    juce::PopupMenu menu;
    // IDs run on across targets instead of restarting per sub-menu: a first target with two
    // narrators takes 1 and 2 and the next starts at 3, so each ID names one package in the whole
    // menu.
    int id = firstItemId;
    for (const auto& target : viewModel.getTargetIdentifiers())
    {
        juce::PopupMenu narrators;
        for (const auto& identifier : viewModel.getNarratorIdentifiers (target))
        {
            narrators.addItem (id, viewModel.findItem (identifier).getNarrator());
            itemIdentifiers[id++] = identifier;
        }
        // Each target becomes a sub-menu titled with the target, whose items are that target's
        // narrators.
        menu.addSubMenu (target, narrators);
    }

    for (int i = 0; i < 2; ++i)
    {
        auto& combo = slots[(size_t) i]->dropDown.comboBox;
        // Both combos then get a copy of the same menu, so the one itemIdentifiers map serves
        // both.
        combo.clear (juce::sendNotificationAsync);
        *combo.getRootMenu() = menu;
    }
}

// Shows each slot's stored identifier in its drop-down without notification, so showing never
// loops back into dropDownChanged or targetChanged.
void VoiceModelUI::showSelections()
{
    for (int i = 0; i < 2; ++i)
    {
        auto& dropDown = slots[(size_t) i]->dropDown;
        const auto identifier = viewModel.getSlotIdentifier (i);

        int selectedId = 0;
        // A linear scan of the map: an empty identifier or one that is not listed leaves
        // selectedId at 0, and if two IDs held the same identifier the higher one would win.
        for (const auto& [itemId, stored] : itemIdentifiers)
            if (identifier.isNotEmpty() && stored == identifier)
                selectedId = itemId;

        if (viewModel.getRunMode() != RunMode::normal)
        {
            // Outside normal mode, 0 clears the shown text instead of selecting an ID.
            if (selectedId == 0)
                dropDown.comboBox.setText ({}, juce::dontSendNotification);
            else
                dropDown.comboBox.setSelectedId (selectedId, juce::dontSendNotification);
            continue;
        }

        dropDown.comboBox.setSelectedId (selectedId, juce::dontSendNotification);
        // In normal mode the drop-down also receives the target of the slot's package, again
        // without notification.
        dropDown.update (viewModel.findItem (identifier).getTarget(), juce::dontSendNotification);
    }
}

// Returns true only when it replaced the slot's picture, which tells pupackSelectorChanged to lay
// out again.
bool VoiceModelUI::showPicture (int index)
{
    auto& slot = *slots[(size_t) index];
    const auto target = viewModel.findItem (viewModel.getSlotIdentifier (index)).getTarget();

    // Once per target: another narrator of the same character keeps the picture.
    if (target.isNotEmpty() && target == slot.lastTarget)
        return false;
    // An empty target always gets past the check above, so an empty slot resets to the placeholder
    // and reports a change on every call.
    slot.lastTarget = target;

    // The layout gives the picture the size of its box. A package without a picture that decodes
    // shows the placeholder, as an empty slot does.
    const auto picture = target.isEmpty() ? juce::Image()
                                          : viewModel.getSlotImage (index, slot.picture.getWidth(),
                                                                    slot.picture.getHeight());
    slot.picture.setImage (picture.isValid() ? picture : placeholderImage);
    // The placeholder is tinted white, while a real picture gets a fully transparent overlay so
    // that its own colours show.
    slot.picture.setOverlayColour (picture.isValid() ? juce::Colour (0x00ffffff) : skin::white);
    return true;
}

void VoiceModelUI::bringSelectedSlotForward (int selectedSlot)
{
    // The selected slot's drop-down takes the clicks; the other slot lies under its button.
    auto& selected = selectedSlot == 0 ? slotA : slotB;
    auto& other = selectedSlot == 0 ? slotB : slotA;
    other.button.toFront (false);
    selected.dropDown.toFront (false);
    selected.dropDown.setEnabled (true);
    // Only the selected slot's drop-down is enabled; the other slot is reached through its button,
    // which selects that slot first.
    other.dropDown.setEnabled (false);
}

// Restacks at once here as well as in pupackSelectorChanged.
void VoiceModelUI::selectSlot (int index)
{
    viewModel.setSelectedSlot (index);
    bringSelectedSlotForward (index);
}

// Outside normal mode a pick writes the slot at once; an identifier equal to the stored one is not
// written again.
void VoiceModelUI::dropDownChanged (int index)
{
    auto& dropDown = slots[(size_t) index]->dropDown;
    const int itemId = dropDown.comboBox.getSelectedId();

    if (viewModel.getRunMode() != RunMode::normal)
    {
        const auto identifier = identifierFor (itemId);
        if (identifier != viewModel.getSlotIdentifier (index))
            viewModel.setSlotIdentifier (index, identifier);
        return;
    }

    // In normal mode a narrator pick only passes its target to the drop-down, with a synchronous
    // notification; the slot itself is written in targetChanged. ID 0, nothing selected, is
    // ignored.
    if (itemId != 0)
        dropDown.update (viewModel.findItem (identifierFor (itemId)).getTarget(), juce::sendNotificationSync);
}

// Reads the drop-down's own selected ID, maps it through itemIdentifiers and writes it if it
// differs; an unknown ID maps to an empty identifier, which clears a slot that held one.
void VoiceModelUI::targetChanged (int index)
{
    const auto identifier = identifierFor (slots[(size_t) index]->dropDown.getSelectedId());
    if (identifier != viewModel.getSlotIdentifier (index))
        viewModel.setSlotIdentifier (index, identifier);
}

// Without a voice conversion node the button and the slots keep their current state.
void VoiceModelUI::refresh()
{
    // Reads the flag only: the audio service alone sets it.
    if (auto node = audioService.getProcessorNode (ProcessorType::Larynth))
    {
        const bool bypassed = node->isBypassed();
        // dontSendNotification keeps this from running onClick, which would write the flag back to
        // the service.
        bypassButton.setToggleState (bypassed, juce::dontSendNotification);
        setBypassed (bypassed);
    }
}

// Enables or greys the slots; the drop-down of the slot that is not selected stays disabled either
// way.
void VoiceModelUI::setBypassed (bool bypassed)
{
    const bool enabled = ! bypassed;
    const int selected = viewModel.getSelectedSlot();

    for (int i = 0; i < 2; ++i)
    {
        auto& slot = *slots[(size_t) i];
        slot.frame.setEnabled (enabled);
        slot.button.setEnabled (enabled);
        slot.picture.setEnabled (enabled);
        slot.dropDown.setEnabled (enabled && selected == i);
        slot.button.setMouseCursor (controlCursor (enabled));
        slot.dropDown.setMouseCursor (controlCursor (enabled));
    }

    updateControlAlpha (selected, bypassed);

    // The bypass state also goes to every SignalFlowUI among this panel's siblings; none is
    // reached while the panel has no parent.
    if (auto* parent = getParentComponent())
        for (auto* sibling : parent->getChildren())
            if (auto* signalFlow = dynamic_cast<SignalFlowUI*> (sibling))
                signalFlow->setBypassed (bypassed);

    repaint();
}

// Bypassed, every control and both frames use skin::disabledAlpha. Otherwise the controls are
// opaque and only the selected slot's frame is, the other frame being dimmed to
// unselectedFrameAlpha. With selectedSlot 1: slot 0 gives false == true and is dimmed, slot 1
// gives false == false and stays opaque.
void VoiceModelUI::updateControlAlpha (int selectedSlot, bool bypassed)
{
    for (int i = 0; i < 2; ++i)
    {
        auto& slot = *slots[(size_t) i];
        const float controlAlpha = bypassed ? skin::disabledAlpha : 1.0f;
        const float frameAlpha = bypassed                          ? skin::disabledAlpha
                                 : (selectedSlot == 0) == (i == 0) ? 1.0f
                                                                   : unselectedFrameAlpha;
        for (auto* c :
             std::initializer_list<juce::Component*> { &slot.picture, &slot.check, &slot.button, &slot.dropDown })
            c->setAlpha (controlAlpha);
        slot.frame.setAlpha (frameAlpha);
    }
}

// Worked through a 900 by 600 content area: the title row is 90 high, the title 603 wide, and
// BYPASS starts 6 past it, 285 wide.
void VoiceModelUI::resized()
{
    const auto area = hudPanelArea (getWidth(), getHeight());
    backgroundFrame.setBounds (area.frame);

    const auto content = area.content;
    const int x0 = content.getX(), W2 = content.getWidth(), H2 = content.getHeight();

    const int titleH = juce::jmin (H2, (int) ((float) H2 * titleRowShare));
    const int titleW = juce::jmin (W2, (int) ((float) W2 * titleWidthShare));
    titleLabel.setBounds (x0, content.getY(), titleW, titleH);
    setLabelFont (titleLabel, 0.5f * (float) titleH, true);
    bypassButton.setBounds (x0 + titleW + bypassSideInset, content.getY(),
                            juce::jmax (0, W2 - titleW - 2 * bypassSideInset), titleH);

    const int rest = H2 - titleH;
    const int slotTops[] = { content.getY() + titleH, content.getY() + titleH + rest / 2 };
    // The second slot takes any odd pixel: a remainder of 511 splits into 255 and 256.
    const int slotHeights[] = { rest / 2, rest - rest / 2 };

    for (int i = 0; i < 2; ++i)
    {
        auto& slot = *slots[(size_t) i];
        const auto part = juce::Rectangle<int> (x0, slotTops[i], W2, slotHeights[i]).reduced (slotInset);
        const juce::Rectangle<int> F (part.getX(), part.getY() + slotFrameVerticalInset, part.getWidth(),
                                      juce::jmax (0, part.getHeight() - 2 * slotFrameVerticalInset));
        slot.frame.setBounds (F);
        slot.button.setBounds (F);

        const int fw = F.getWidth(), fh = F.getHeight();
        // Continuing the example, each slot's part is 888 by 243, its frame 888 by 219, and a unit
        // 888 / 9 = 98, so the check-mark and picture column is 294 wide.
        const int u = fw / slotUnits;
        const int imageColumnWidth = juce::jmin (fw, imageColumnUnits * u);
        auto imageColumn = F.withWidth (imageColumnWidth).reduced (imageColumnInset);
        fitDrawable (slot.check, imageColumn.removeFromLeft (checkMarkUnits * u).reduced (imageInset));
        const auto pictureBox = imageColumn.removeFromLeft (pictureUnits * u).reduced (imageInset);
        fitDrawable (slot.picture, pictureBox);
        // Drawables paint unclipped, so this only sizes the picture for the next request.
        slot.picture.setBounds (0, 0, pictureBox.getWidth(), pictureBox.getHeight());

        // With a frame 219 high the margin c is 65, so the drop-down is 219 − 130 − 12 = 77 high
        // and min(594, 588) − 12 = 576 wide.
        const int c = (int) ((float) fh * dropDownMarginShare);
        slot.dropDown.setBounds (
            F.getX() + imageColumnWidth + dropDownInset, F.getY() + c + dropDownInset,
            juce::jmax (0, juce::jmin (fw - imageColumnWidth, dropDownUnits * u) - 2 * dropDownInset),
            juce::jmax (0, fh - 2 * c - 2 * dropDownInset));
    }
}

} // namespace ambrel
