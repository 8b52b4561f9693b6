// The voice-model and voice-input panels on a real audio service and a package library of three
// packages: two narrators of one character and one of another.
#include "ui/VoiceModelUI.h"
#include "ui/SignalFlowUI.h"
#include "ui/VoiceInputUI.h"

#include "audio/ZephyneAudioService.h"

#include "tests/support/PanelTestSupport.h"
#include "tests/support/PupackTestSupport.h"
#include "tests/support/TestPictures.h"
#include "tests/support/WidgetPictures.h"


#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>

using ambrel::VoiceInputUI;
using ambrel::VoiceModelUI;
using testsupport::click;

namespace
{
// Built once, through a function-local static, and shared by every test that takes the default.
// Tests name each package by an identifier such as aureliabright for Aurelia/Bright.
const testsupport::BundledPackages& threePackages()
{
    static const auto packages = []
    {
        testsupport::BundledPackages p;
        p.add ("aurelia_bright.ppc", { "Aurelia", "Bright", 1.0, true });
        p.add ("aurelia_calm.ppc", { "Aurelia", "Calm", 1.0, true });
        p.add ("borin_deep.ppc", { "Borin", "Deep", 1.0, true });
        return p;
    }();
    return packages;
}

// The main UI's share of the window: the two panels and the signal-flow strip as siblings.
struct PanelRig
{
    // The launch is started with the audio service before the panels are built from that service
    // and the launch's selector view model. Both panels are then moved behind the signal-flow
    // strip, which fills the parent, so the strip is drawn over them.
    explicit PanelRig (RunMode mode, const testsupport::BundledPackages& packages = threePackages())
        : run (mode, &packages)
    {
        run.start (&audioService);
        parent.setSize (1344, 840);
        parent.addAndMakeVisible (signalFlow);
        signalFlow.setBounds (parent.getLocalBounds());
        input = std::make_unique<VoiceInputUI> (audioService, selector());
        panel = std::make_unique<VoiceModelUI> (audioService, selector());
        parent.addAndMakeVisible (*input);
        parent.addAndMakeVisible (*panel);
        input->setBounds (19, 131, 333, 438);
        panel->setBounds (352, 131, 538, 438);
        panel->toBehind (&signalFlow);
        input->toBehind (&signalFlow);
    }

    ambrel::PupackSelectorViewModel& selector() { return run.selector(); }
    VoiceModelUI::Slot& slot (int i) { return panel->getSlot (i); }
    juce::String running()
    {
        // Returns an empty string when the service has no current package.
        auto* package = audioService.getCurrentPupack();
        return package != nullptr ? juce::String (package->getIdentifier()) : juce::String();
    }
    // Lets the drop-downs' asynchronous change messages arrive.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    // Members are built top to bottom and destroyed in reverse. The home folder, UI language and
    // skin therefore exist before the launch and outlive it, and the panels, declared last, are
    // destroyed before the service and the view model they hold references to.
    testsupport::ScopedHome home;
    testsupport::ScopedUILanguage english { "en" };
    testsupport::ScopedSkinLookAndFeel skin;
    testsupport::Launch run;
    ambrel::ZephyneAudioService audioService; // goes before the library that owns its package
    juce::Component parent;
    ambrel::SignalFlowUI signalFlow;
    std::unique_ptr<VoiceInputUI> input;
    std::unique_ptr<VoiceModelUI> panel;
};

} // namespace

// Runs a scripted table of actions. After each one it checks every place that shows bypass: both
// processor nodes, the toggle, the selected slot, the signal-flow strip and each slot's alphas and
// enabled states.
TEST (VoiceModelPanel, BypassKeepsBothFlagsAndLocksTheSlots)
{
    PanelRig rig (RunMode::normal);
    rig.selector().setSlotIdentifier (0, "aureliabright");
    rig.selector().setSlotIdentifier (1, "borindeep");
    auto& bypass = rig.panel->getBypassButton();

    struct Step
    {
        const char* what;
        std::function<void()> action;
        bool bypassed;
        int selectedSlot;
    };
    // Each step starts from the state the step before it left. Clicking slot B while bypassed must
    // change nothing. Setting bypass on the service directly must reach the button once refresh()
    // runs. Choosing a model by order must end the bypass.
    const Step steps[] = {
        { "BYPASS", [&] { click (bypass); }, true, 0 },
        { "slot B while bypassed", [&] { click (rig.slot (1).button); }, true, 0 },
        { "BYPASS again", [&] { click (bypass); }, false, 0 },
        { "slot B", [&] { click (rig.slot (1).button); }, false, 1 },
        { "bypass command, then the window's refresh",
          [&]
          {
              // The bypass is set on the service, not through the button, so only refresh() can
              // bring the panel's toggle and slots in line.
              rig.audioService.setLarynthBypassed (true);
              rig.panel->refresh();
          },
          true, 1 },
        { "model chosen by number, then the window's refresh",
          [&]
          {
              // Choosing model 1 leaves slot 1 selected, yet the step expects bypass to be off
              // afterwards.
              rig.selector().selectModelByOrder (1);
              rig.panel->refresh();
          },
          false, 1 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.action();

        // Bypass has to be set on both processors together, which is what the test name calls
        // keeping both flags.
        for (auto type : { ProcessorType::Larynth, ProcessorType::OffsetGain })
            EXPECT_EQ (rig.audioService.getProcessorNode (type)->isBypassed(), step.bypassed);
        EXPECT_EQ (bypass.getToggleState(), step.bypassed);
        EXPECT_EQ (rig.selector().getSelectedSlot(), step.selectedSlot);
        EXPECT_EQ (rig.signalFlow.isShowingBypassed(), step.bypassed);

        for (int i = 0; i < 2; ++i)
        {
            auto& s = rig.slot (i);
            const bool selected = i == step.selectedSlot;
            // Bypassed dims everything to 0.15. Otherwise the selected frame is 1.0 and the other
            // frame 0.3, while controls stay at 1.0. For example, the step that selects slot B
            // gives frame alphas 0.3 for slot 0 and 1.0 for slot 1.
            const float frameAlpha = step.bypassed ? 0.15f : selected ? 1.0f : 0.3f;
            const float controlAlpha = step.bypassed ? 0.15f : 1.0f;
            EXPECT_NEAR (s.frame.getAlpha(), frameAlpha, 0.005f) << i;
            for (auto* c : std::initializer_list<juce::Component*> { &s.picture, &s.check, &s.button, &s.dropDown })
                EXPECT_NEAR (c->getAlpha(), controlAlpha, 0.005f) << i;
            EXPECT_EQ (s.button.isEnabled(), ! step.bypassed) << i;
            // Only the selected slot's drop-down is usable, and only when not bypassed.
            EXPECT_EQ (s.dropDown.isEnabled(), ! step.bypassed && selected) << i;
        }
    }
}

TEST (VoiceModelPanel, SelectingASlotMovesCheckFrameAndTheRunningPackage)
{
    PanelRig rig (RunMode::normal);
    rig.selector().setSlotIdentifier (0, "aureliabright");
    rig.selector().setSlotIdentifier (1, "borindeep");
    // Slot 0 starts selected, so setting its identifier already starts that package.
    EXPECT_EQ (rig.running(), "aureliabright");

    // Switching to slot 1 and back to slot 0 covers both directions.
    for (const int chosen : { 1, 0 })
    {
        SCOPED_TRACE (chosen);
        click (rig.slot (chosen).button);
        // The package is switched through the drop-downs' asynchronous messages, so the loop runs
        // before the running package is checked.
        rig.settle();

        EXPECT_EQ (rig.selector().getSelectedSlot(), chosen);
        EXPECT_EQ (rig.running(), chosen == 0 ? "aureliabright" : "borindeep");
        for (int i = 0; i < 2; ++i)
        {
            auto& s = rig.slot (i);
            // The check shows the panel's checked image only on the chosen slot.
            EXPECT_EQ (s.check.getImage() == rig.panel->getCheckedImage(), i == chosen) << i;
            EXPECT_NEAR (s.frame.getAlpha(), i == chosen ? 1.0f : 0.3f, 0.005f) << i;
            EXPECT_EQ (s.dropDown.isEnabled(), i == chosen) << i;
        }
        // The chosen slot's drop-down lies above the other slot's button, which covers its slot.
        auto& other = rig.slot (1 - chosen);
        // A higher child index is further in front. The chosen drop-down must be in front of the
        // other one, and the other slot's button must be in front of its own drop-down so that
        // clicks anywhere on that slot select it.
        EXPECT_GT (rig.panel->getIndexOfChildComponent (&rig.slot (chosen).dropDown),
                   rig.panel->getIndexOfChildComponent (&other.dropDown));
        EXPECT_GT (rig.panel->getIndexOfChildComponent (&other.button),
                   rig.panel->getIndexOfChildComponent (&other.dropDown));
    }

    // The narrator shown on the input panel follows the selected slot.
    EXPECT_EQ (rig.input->getNarratorLabel().getText(), "Bright");
    // The loop ended on slot 0, so Bright is shown. Clicking slot 1 must update the narrator label
    // at once, with no settle().
    click (rig.slot (1).button);
    EXPECT_EQ (rig.input->getNarratorLabel().getText(), "Deep");
}

// In normal mode the root menu holds one entry per character, each with a submenu of its
// narrators. Item IDs run 1 to 3 across the submenus in library order.
TEST (VoiceModelPanel, NormalModeListsCharactersWithTheirNarrators)
{
    PanelRig rig (RunMode::normal);
    auto& dropDown = rig.slot (0).dropDown;

    juce::StringArray shown;
    // The iterator walks only the root level. Each root item must carry a submenu, or the inner
    // loop would have nothing to read.
    for (juce::PopupMenu::MenuItemIterator targets (*dropDown.comboBox.getRootMenu()); targets.next();)
    {
        const auto& target = targets.getItem();
        ASSERT_NE (target.subMenu, nullptr) << target.text;
        for (juce::PopupMenu::MenuItemIterator narrators (*target.subMenu); narrators.next();)
            shown.add (target.text + "/" + narrators.getItem().text + "#" + juce::String (narrators.getItem().itemID));
    }
    EXPECT_EQ (shown, juce::StringArray ({ "Aurelia/Bright#1", "Aurelia/Calm#2", "Borin/Deep#3" }));
    // An empty slot shows no overlay text.
    EXPECT_EQ (dropDown.getOverlayLabel().getText(), "");

    // Picking a narrator sets the slot; the drop-down shows the character.
    dropDown.comboBox.setSelectedId (2, juce::sendNotificationSync);
    // Id 2 is Aurelia/Calm, so slot 0 takes aureliacalm. The overlay shows only the character,
    // while the combo box keeps id 2 selected.
    rig.settle();
    EXPECT_EQ (rig.selector().getSlotIdentifier (0), "aureliacalm");
    EXPECT_EQ (rig.running(), "aureliacalm");
    EXPECT_EQ (rig.slot (0).dropDown.getOverlayLabel().getText(), "Aurelia");
    EXPECT_EQ (rig.slot (0).dropDown.comboBox.getSelectedId(), 2);
    // Slot B's list numbers its entries alike.
    EXPECT_EQ (rig.slot (1).dropDown.comboBox.getNumItems(), 3);
    // Slot B is still empty, so nothing is selected in its list.
    EXPECT_EQ (rig.slot (1).dropDown.comboBox.getSelectedId(), 0);
}

// Modes other than normal list a flat "Character - Narrator" entry per package, numbered from 1,
// with the package-wording empty texts.
TEST (VoiceModelPanel, OtherModesListEveryPackageByNumber)
{
    PanelRig rig (RunMode::develop);
    auto& combo = rig.slot (0).dropDown.comboBox;

    ASSERT_EQ (combo.getNumItems(), 3);
    const char* names[] = { "Aurelia - Bright", "Aurelia - Calm", "Borin - Deep" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (combo.getItemText (i), names[i]);
        EXPECT_EQ (combo.getItemId (i), i + 1);
    }
    EXPECT_EQ (combo.getTextWhenNothingSelected(), TRANS ("VoiceModel_NoPupackSelection"));
    EXPECT_EQ (combo.getTextWhenNoChoicesAvailable(), TRANS ("VoiceModel_NoPupack"));
    // Nothing is chosen yet, so the box shows no text.
    EXPECT_EQ (combo.getText(), "");

    // Id 3 is the third package, Borin/Deep.
    combo.setSelectedId (3, juce::sendNotificationSync);
    rig.settle();
    EXPECT_EQ (rig.selector().getSlotIdentifier (0), "borindeep");
    EXPECT_EQ (rig.running(), "borindeep");
    EXPECT_EQ (rig.slot (0).dropDown.comboBox.getText(), "Borin - Deep");
}

// Voices chosen elsewhere (by remote commands, many in a row) show in the drop-downs without
// refilling them (they post no change of their own); a package installed is listed. In both
// listings.
TEST (VoiceModelPanel, VoicesChosenElsewhereShowWithoutRefillingTheDropDowns)
{
    // Counts comboBoxChanged calls to prove that choosing a voice through the view model selects
    // the item without posting a change of its own.
    struct CountingChanges : juce::ComboBox::Listener
    {
        void comboBoxChanged (juce::ComboBox*) override { ++changes; }
        int changes = 0;
    };

    // Each mode gets its own rig, built inside the loop and destroyed at the end of each pass.
    for (const auto mode : { RunMode::normal, RunMode::develop })
    {
        SCOPED_TRACE (mode == RunMode::normal ? "normal" : "develop");
        PanelRig rig (mode);
        CountingChanges counted;
        auto& combo = rig.slot (0).dropDown.comboBox;
        combo.addListener (&counted);
        // The expected IDs are the same in both listings, and borindeep returns after another
        // choice to check that re-selection works.
        const std::pair<const char*, int> choices[] {
            { "aureliabright", 1 }, { "borindeep", 3 }, { "aureliacalm", 2 }, { "borindeep", 3 }
        };
        for (const auto& [identifier, itemId] : choices)
        {
            rig.selector().setSlotIdentifier (0, identifier);
            // Runs the loop so that any posted change message would reach the counter before it is
            // read.
            rig.settle();
            EXPECT_EQ (rig.running(), identifier);
            EXPECT_EQ (combo.getSelectedId(), itemId) << identifier;
        }
        EXPECT_EQ (counted.changes, 0);
        // The counter is declared after the rig, so it is destroyed first; removing it here keeps
        // the combo box from holding a pointer to it.
        combo.removeListener (&counted);

        // Another package installed: both lists hold it.
        const auto added = testsupport::makePackage (rig.home.folder.getChildFile ("drops/cedric.ppc"), { "Cedric", "Low" });
        // Installing must succeed, and both slots' lists must then hold the fourth package.
        ASSERT_TRUE (rig.selector().installPupackFile (added));
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ (rig.slot (i).dropDown.comboBox.getNumItems(), 4) << i;
    }
}

TEST (VoiceModelPanel, PictureIsLoadedOncePerCharacter)
{
    PanelRig rig (RunMode::normal);
    auto& picture = rig.slot (0).picture;
    // An empty slot shows the placeholder under an opaque white overlay.
    EXPECT_EQ (picture.getImage(), rig.panel->getPlaceholderImage());
    EXPECT_EQ (picture.getOverlayColour(), juce::Colour (0xffffffff));

    rig.selector().setSlotIdentifier (0, "aureliabright");
    const auto aurelia = picture.getImage();
    EXPECT_TRUE (aurelia.isValid());
    EXPECT_NE (aurelia, rig.panel->getPlaceholderImage());
    // A loaded picture has its overlay fully transparent.
    EXPECT_EQ (picture.getOverlayColour().getAlpha(), 0);

    // Another narrator of the same character keeps the picture; another character brings its own.
    rig.selector().setSlotIdentifier (0, "aureliacalm");
    // juce::Image compares by shared pixel data, so equality here means the same image was kept,
    // not loaded again.
    EXPECT_EQ (picture.getImage(), aurelia);
    rig.selector().setSlotIdentifier (0, "borindeep");
    EXPECT_NE (picture.getImage(), aurelia);

    // An empty identifier empties the slot and brings back the placeholder and its overlay.
    rig.selector().setSlotIdentifier (0, {});
    EXPECT_EQ (picture.getImage(), rig.panel->getPlaceholderImage());
    EXPECT_EQ (picture.getOverlayColour(), juce::Colour (0xffffffff));
}

// A package whose picture is missing or does not decode shows the placeholder, as an empty slot
// does; a picture that decodes is shown as itself.
TEST (VoiceModelPanel, APackageWithoutAPictureThatDecodesShowsThePlaceholder)
{
    const auto broken = testsupport::brokenPictures();
    ASSERT_FALSE (broken.empty()) << "convert did not make the pictures";
    testsupport::BundledPackages packages;
    packages.add ("pictured.ppc", { "Pictured", "One", 1.0, true });
    packages.add ("unpictured.ppc", { "Unpictured", "One" });
    // The broken package's img256.png holds the bytes of the first broken sample.
    packages.add ("broken.ppc", { "Broken", "One", 1.0, false,
                                  { { "img256.png", juce::MemoryBlock (broken[0].bytes.data(), broken[0].bytes.size()) } } });
    PanelRig rig (RunMode::normal, packages);
    auto& picture = rig.slot (0).picture;

    // The order pictured-then-broken checks that a picture failing to decode replaces the previous
    // picture with the placeholder instead of keeping it.
    for (const auto& [identifier, placeholder] : { std::pair { "unpicturedone", true }, std::pair { "picturedone", false },
                                                   std::pair { "brokenone", true } })
    {
        SCOPED_TRACE (identifier);
        rig.selector().setSlotIdentifier (0, identifier);
        EXPECT_EQ (picture.getImage() == rig.panel->getPlaceholderImage(), placeholder);
        // The placeholder is itself a valid image, so the slot never shows an invalid one.
        EXPECT_TRUE (picture.getImage().isValid());
        EXPECT_EQ (picture.getOverlayColour(), placeholder ? juce::Colour (0xffffffff) : juce::Colour (0x00ffffff));
    }
}

// Checks that the input panel's narrator label follows whichever slot is selected, not only slot
// 0.
TEST (VoiceInputPanel, ShowsTheSelectedNarratorOrDimsItsPlaceholder)
{
    PanelRig rig (RunMode::normal);
    const auto& label = rig.input->getNarratorLabel();
    // With no package in the selected slot, the label shows "Narrator" and is disabled.
    EXPECT_EQ (label.getText(), "Narrator");
    EXPECT_FALSE (label.isEnabled());

    rig.selector().setSlotIdentifier (0, "borindeep");
    EXPECT_EQ (label.getText(), "Deep");
    EXPECT_TRUE (label.isEnabled());

    // The other slot is empty.
    rig.selector().setSelectedSlot (1);
    // Selecting the empty slot 1 brings the placeholder back even though slot 0 still holds
    // borindeep.
    EXPECT_EQ (label.getText(), "Narrator");
    EXPECT_FALSE (label.isEnabled());
}

// Checks that panels destroyed before the view model stop receiving its changes.
TEST (VoiceInputPanel, PanelsLeaveTheViewModelWhenDestroyed)
{
    PanelRig rig (RunMode::normal);

    // Each panel's memory is wiped once it is gone, so a call into it would fail at once.
    alignas (VoiceInputUI) unsigned char inputStorage[sizeof (VoiceInputUI)];
    alignas (VoiceModelUI) unsigned char modelStorage[sizeof (VoiceModelUI)];
    // Placement new into local buffers lets the destructors run explicitly and the storage then be
    // zeroed. A panel still registered with the selector would be called through zeroed memory by
    // the change below.
    auto* input = new (inputStorage) VoiceInputUI (rig.audioService, rig.selector());
    auto* model = new (modelStorage) VoiceModelUI (rig.audioService, rig.selector());
    input->~VoiceInputUI();
    model->~VoiceModelUI();
    std::fill (std::begin (inputStorage), std::end (inputStorage), (unsigned char) 0);
    std::fill (std::begin (modelStorage), std::end (modelStorage), (unsigned char) 0);

    // Only the rig's own input panel is still attached, and its label must follow the change.
    rig.selector().setSlotIdentifier (0, "aureliabright");
    EXPECT_EQ (rig.input->getNarratorLabel().getText(), "Bright");
}
