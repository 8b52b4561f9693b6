// The input routing panel on fake devices: which channels the boxes offer, how the record keeps
// the chosen channels when the device changes, and that only the user's choices write it.
#include "settings_ui/AudioInputRoutingPanel.h"
#include "settings_ui/NoneItemText.h"
#include "settings_ui/ZephyneAudioDeviceSelector.h"

#include "tests/support/ComboBoxItems.h"
#include "tests/support/FakeDeviceManager.h"
#include "tests/support/JackTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using ambrel::AudioInputRoutingPanel;
using ambrel::getNoneItemText;
using testsupport::channelBits;
using testsupport::chooseItem;
using testsupport::comboItems;
using testsupport::FakeDeviceManager;
using testsupport::FakeDeviceSpec;

// Found by the test framework beside the record's type.
[[maybe_unused]] static void PrintTo (const AudioRouting& r, std::ostream* out)
{
    *out << "{" << r.voice << ", " << r.bgmLeft << ", " << r.bgmRight << ", " << r.bgmInputAsStereo << "}";
}

namespace
{
// Four named inputs, used where a test needs channels both below and above the one it routes.
const juce::StringArray fourInputs { "In 1", "In 2", "In 3", "In 4" };

// Builds a fake device spec with the given name and input names and always the same two outputs,
// so only the inputs differ between tests.
FakeDeviceSpec device (const juce::String& name, const juce::StringArray& inputs)
{
    FakeDeviceSpec spec;
    spec.name = name;
    spec.inputs = inputs;
    spec.outputs = { "Out L", "Out R" };
    return spec;
}

// The panel refreshed as the device page does it, on fake devices.
struct RoutingPanel
{
    // Declared before panel on purpose: members are built in declaration order, so the manager
    // exists and routing already holds the constructor's initial record when the panel is built
    // from them.
    FakeDeviceManager devices;
    AudioRouting routing;
    AudioInputRoutingPanel panel { devices.manager, &routing };

    explicit RoutingPanel (std::vector<FakeDeviceSpec> specs, AudioRouting initial = {})
        : devices (std::move (specs))
        , routing (initial)
    {
    }

    // Opens the fake device named Card with the given active inputs; an empty string means it
    // opened. The device count taken afterwards is the baseline for restarts(), so this first open
    // never counts as one.
    void open (const juce::BigInteger& inputs)
    {
        ASSERT_EQ (devices.open ("Card", inputs), "");
        opened = devices.type->devicesCreated;
    }

    // Rebuilds the three boxes' items from the current device before showing the record in them,
    // the same two calls in the same order the device page makes.
    void refresh()
    {
        panel.refreshChannelChoices();
        panel.showRouting();
    }

    // Devices opened anew since open(): each restart opens one.
    int restarts() const { return devices.type->devicesCreated - opened; }

    // Devices created up to the end of open().
    int opened = 0;
};
} // namespace

// Each case opens a device and checks the items all three boxes offer, then chooses each name and
// checks the position the record stores, which is the index among active channels, not the channel
// number: with inputs 1 and 3 active, In 2 stores 0 and In 4 stores 1.
TEST (AudioInputRoutingPanel, OffersTheActiveChannelsByName)
{
    struct Case
    {
        const char* what;
        juce::StringArray names;
        int unnamed;
        juce::BigInteger active;
        // Items as comboItems renders them, text then number, with None always first at 1 and the
        // offered channels from 2.
        std::vector<juce::String> offered;
        std::vector<std::pair<juce::String, int>> positions; // a choice and the position it stores
    };
    const juce::String none = getNoneItemText();
    // In the duplicate case both Mics are active and Mic stores 1, the second; in the last, A and
    // B plus two unnamed inputs make four channels, and of 0, 2 and 3 active only A is offered,
    // though the unnamed ones still hold positions 1 and 2.
    const Case cases[] = {
        { "one input", { "Mic" }, 0, channelBits ({ 0 }), { none + "=1", "Mic=2" }, { { "Mic", 0 } } },
        { "inactive channels are not offered",
          fourInputs,
          0,
          channelBits ({ 1, 3 }),
          { none + "=1", "In 2=2", "In 4=3" },
          { { "In 2", 0 }, { "In 4", 1 } } },
        { "of two channels with the same name the higher one",
          { "Mic", "Mic", "Line" },
          0,
          channelBits ({ 0, 1, 2 }),
          { none + "=1", "Mic=2", "Line=3" },
          { { "Mic", 1 }, { "Line", 2 } } },
        { "channels beyond the names take positions unoffered",
          { "A", "B" },
          2,
          channelBits ({ 0, 2, 3 }),
          { none + "=1", "A=2" },
          { { "A", 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto spec = device ("Card", c.names);
        spec.unnamedInputs = c.unnamed;
        // A fresh device and panel per case, so no choice carries over.
        RoutingPanel p ({ spec });
        p.open (c.active);
        p.refresh();

        EXPECT_EQ (comboItems (p.panel.getVoiceBox()), c.offered);
        EXPECT_EQ (comboItems (p.panel.getBGMLeftBox()), c.offered);
        EXPECT_EQ (comboItems (p.panel.getBGMRightBox()), c.offered);

        // After each choice a refresh must show the same name again, so the stored position maps
        // back to the channel it came from.
        for (const auto& [name, position] : c.positions)
        {
            chooseItem (p.panel.getVoiceBox(), name);
            EXPECT_EQ (p.routing.voice, position) << name;
            p.refresh();
            EXPECT_EQ (p.panel.getVoiceBox().getText(), name);
        }
    }
}

TEST (AudioInputRoutingPanel, ShowsStoredPositionsWithoutAChannelAsNone)
{
    // Loaded from the settings for a device with more inputs; position 2 here has no name.
    auto spec = device ("Card", { "A", "B" });
    spec.unnamedInputs = 1;
    // Voice at 2, left at 1, right at 5, stereo on. A, B and one unnamed input give positions 0 to
    // 2 with all active: 1 is B, 2 is the unnamed channel and 5 lies past the end, so those two
    // show None.
    RoutingPanel p ({ spec }, { 2, 1, 5, 1 });
    p.open (channelBits ({ 0, 1, 2 }));
    p.refresh();

    EXPECT_EQ (p.panel.getVoiceBox().getText(), getNoneItemText());
    EXPECT_EQ (p.panel.getBGMLeftBox().getText(), "B");
    EXPECT_EQ (p.panel.getBGMRightBox().getText(), getNoneItemText());
    EXPECT_TRUE (p.panel.getStereoToggle().getToggleState());
    // The first fill shows the record as loaded and writes nothing.
    EXPECT_EQ (p.routing, (AudioRouting { 2, 1, 5, 1 }));
    EXPECT_EQ (p.restarts(), 0);
}

// Each case routes channels through the boxes, then changes the device by a rate change, by active
// inputs set through the manager, or by the device switching inputs itself, and checks the record
// after one refresh and again after a second.
TEST (AudioInputRoutingPanel, KeepsTheChosenChannelsWhenTheDeviceChanges)
{
    struct Case
    {
        const char* what;
        juce::BigInteger active;
        std::vector<std::pair<int, const char*>> choices; // box 0 voice, 1 left, 2 right
        std::function<void (FakeDeviceManager&)> change;
        AudioRouting expected;
        int restarts; // besides the one per choice
        // When set, the device lists only three inputs at 44100 Hz, so In 4 vanishes after
        // rate44100.
        bool fourthInputOnlyAt48000 = false;
    };
    auto rate44100 = [] (FakeDeviceManager& d) { ASSERT_EQ (d.setRate (44100.0), ""); };
    auto inputs = [] (std::initializer_list<int> channels)
    { return [bits = channelBits (channels)] (FakeDeviceManager& d) { ASSERT_EQ (d.setInputs (bits), ""); }; };
    // Unlike inputs(), the fake device changes its active channels itself instead of being asked
    // to through the manager.
    auto onItsOwn = [] (std::initializer_list<int> channels) {
        return [bits = channelBits (channels)] (FakeDeviceManager& d)
        { d.device()->changeActiveInputsOnItsOwn (bits); };
    };

    // Worked case: with 1 and 2 active, voice In 2 is position 0 and left In 3 is 1; ticking
    // channel 0 on shifts both up, so the record becomes voice 1, left 2, costing one restart. A
    // channel added above them, as 3 added to 0 and 1, shifts nothing and restarts nothing.
    const Case cases[] = {
        { "a rate change keeps every channel",
          channelBits ({ 0, 1, 2, 3 }),
          { { 0, "In 2" }, { 1, "In 3" }, { 2, "In 4" } },
          rate44100,
          { 1, 2, 3, 1 },
          0 },
        { "a channel gone after a rate change is no longer routed",
          channelBits ({ 0, 1, 2, 3 }),
          { { 0, "In 2" }, { 1, "In 3" }, { 2, "In 4" } },
          rate44100,
          { 1, 2, -1, 1 },
          1,
          true },
        { "a voice whose channel went with the rate falls back to the first channel",
          channelBits ({ 0, 1, 2, 3 }),
          { { 0, "In 4" }, { 1, "In 1" } },
          rate44100,
          { 0, 0, -1, 1 },
          1,
          true },
        { "a voice set to none falls back to the first channel at a rate change",
          channelBits ({ 0, 1, 2, 3 }),
          { { 0, "In 2" }, { 0, nullptr } },
          rate44100,
          { 0, -1, -1, 1 },
          1 },
        { "a channel ticked on below the voice: the voice stays on its channel",
          channelBits ({ 1, 2 }),
          { { 0, "In 2" }, { 1, "In 3" } },
          inputs ({ 0, 1, 2 }),
          { 1, 2, -1, 1 },
          1 },
        { "the voice's channel ticked off: no voice, and no other channel in its place",
          channelBits ({ 0, 1 }),
          { { 0, "In 2" } },
          inputs ({ 0 }),
          { -1, -1, -1, 1 },
          1 },
        { "a channel the device activated on its own above the voice changes nothing",
          channelBits ({ 0, 1 }),
          { { 0, "In 2" }, { 1, "In 1" } },
          onItsOwn ({ 0, 1, 3 }),
          { 1, 0, -1, 1 },
          0 },
        { "one it activated below the voice moves its position along",
          channelBits ({ 1, 3 }),
          { { 0, "In 2" }, { 1, "In 4" } },
          onItsOwn ({ 0, 1, 3 }),
          { 1, 2, -1, 1 },
          1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto spec = device ("Card", fourInputs);
        if (c.fourthInputOnlyAt48000)
            spec.inputsAtRate = { { 44100.0, { "In 1", "In 2", "In 3" } } };
        // Starts with nothing routed and stereo on, so the right box takes part too.
        RoutingPanel p ({ spec }, { -1, -1, -1, 1 });
        p.open (c.active);
        p.refresh();

        juce::ComboBox* boxes[] = { &p.panel.getVoiceBox(), &p.panel.getBGMLeftBox(), &p.panel.getBGMRightBox() };
        for (const auto& [box, name] : c.choices)
        {
            // A null name stands for the None item.
            chooseItem (*boxes[box], name != nullptr ? juce::String (name) : getNoneItemText());
            p.refresh();
        }
        const auto restartsBefore = p.restarts();
        // Each choice writes the record and restarts the device once, which is why the change's
        // restarts are counted from here.
        EXPECT_EQ (restartsBefore, (int) c.choices.size());

        c.change (p.devices);
        p.refresh();
        EXPECT_EQ (p.routing, c.expected);
        EXPECT_EQ (p.restarts() - restartsBefore, c.restarts);

        // Settled: a further refresh neither rewrites nor restarts.
        p.refresh();
        EXPECT_EQ (p.routing, c.expected);
        EXPECT_EQ (p.restarts() - restartsBefore, c.restarts);
    }
}

TEST (AudioInputRoutingPanel, AChannelNameNoActiveChannelHasIsNotRouted)
{
    RoutingPanel p ({ device ("Card", fourInputs) });
    p.open (channelBits ({ 0, 1 }));
    p.refresh();
    chooseItem (p.panel.getVoiceBox(), "In 2");
    chooseItem (p.panel.getBGMLeftBox(), "In 1");
    ASSERT_EQ (p.routing, (AudioRouting { 1, 0, -1, 0 }));

    // Shown, but not a channel of the device (as a name from the last device can be).
    p.panel.getVoiceBox().setText ("In 4", juce::dontSendNotification);
    // With only In 1 and In 2 active, In 4 names no active channel, so applying clears the voice
    // to -1 and leaves left at 0 instead of routing another channel there.
    p.panel.applyRouting();
    EXPECT_EQ (p.routing, (AudioRouting { -1, 0, -1, 0 }));
}

TEST (AudioInputRoutingPanel, StereoToggleWritesRestartsAndResizes)
{
    RoutingPanel p ({ device ("Card", { "Mic" }) });
    p.open (channelBits ({ 0 }));
    p.refresh();
    p.panel.setBounds (10, 20, 300, 10);
    // In mono the panel sets its own height to 150 whatever it was given: voice row at 0, left row
    // at 50 and the toggle at 100, each 40 tall, the box 140 wide and the label the remaining 160.
    p.panel.resized();

    // Mono: the right row has no height and the left row reads as the one AUX input.
    EXPECT_EQ (p.panel.getHeight(), 150);
    EXPECT_EQ (p.panel.getBGMRightBox().getHeight(), 0);
    EXPECT_EQ (p.panel.getStereoToggle().getBounds(), juce::Rectangle<int> (0, 100, 300, 40));
    EXPECT_EQ (p.panel.getBGMLeftLabel().getText(), TRANS ("AudioRouting_AUX"));
    EXPECT_EQ (p.panel.getBGMLeftLabel().getBounds(), juce::Rectangle<int> (140, 50, 160, 40));

    p.panel.getStereoToggle().triggerClick();
    // The click is handled through the message loop, so it is pumped first; it then writes stereo,
    // restarts the device once and grows the panel to 200, with the right row at 100.
    testsupport::pump (50);
    EXPECT_EQ (p.routing.bgmInputAsStereo, 1);
    EXPECT_EQ (p.restarts(), 1);
    EXPECT_EQ (p.panel.getBounds(), juce::Rectangle<int> (10, 20, 300, 200));
    EXPECT_EQ (p.panel.getBGMRightBox().getBounds(), juce::Rectangle<int> (0, 100, 140, 40));
    EXPECT_EQ (p.panel.getBGMLeftLabel().getText(), TRANS ("AudioRouting_AUXLeft"));

    // Narrower than a box: the boxes take the width, the labels none.
    p.panel.setSize (90, 200);
    EXPECT_EQ (p.panel.getVoiceBox().getWidth(), 90);
    EXPECT_EQ (p.panel.getBGMLeftLabel().getWidth(), 0);
    // Even at zero size the panel keeps its own height; only the widths follow.
    p.panel.setSize (0, 0);
    EXPECT_EQ (p.panel.getHeight(), 200);
    EXPECT_EQ (p.panel.getVoiceBox().getWidth(), 0);
}

TEST (AudioInputRoutingPanel, NoDeviceNeverRewritesTheRecord)
{
    // Two ways the device can be absent while the settings page lives: closed under an open page,
    // and missing when the page is built. In both the record stays as stored and the page opens no
    // device itself.
    const AudioRouting stored { 1, 2, 3, 1 };

    // A page open while the device is gone for more than a second (refreshing every second).
    {
        FakeDeviceManager devices ({ device ("Card", fourInputs) });
        ASSERT_EQ (devices.open ("Card", channelBits ({ 0, 1, 2, 3 })), "");
        AudioRouting routing = stored;
        ambrel::ZephyneAudioDeviceSelector page (devices.manager, &routing);
        const auto created = devices.type->devicesCreated;

        devices.manager.closeAudioDevice();
        // 2300 ms spans two of the page's one-second refreshes with no device; the voice box still
        // shows In 2, position 1 of the stored record.
        testsupport::pump (2300);
        EXPECT_EQ (routing, stored);
        EXPECT_EQ (devices.type->devicesCreated, created);
        EXPECT_EQ (devices.manager.getCurrentAudioDevice(), nullptr);
        EXPECT_EQ (page.getRoutingPanel().getVoiceBox().getText(), "In 2");

        // Back again: the boxes still named the channels, so the record stays as it was.
        devices.manager.restartLastAudioDevice();
        testsupport::pump (100);
        EXPECT_EQ (routing, stored);
        // The one new device is the restart itself, not one the panel asked for.
        EXPECT_EQ (devices.type->devicesCreated, created + 1);
    }

    // A page built while there is no device, which then appears: its first fill with channels.
    {
        FakeDeviceManager devices ({ device ("Card", fourInputs) });
        AudioRouting routing = stored;
        ambrel::ZephyneAudioDeviceSelector page (devices.manager, &routing);
        const auto created = devices.type->devicesCreated;
        // Without a device the boxes have no channels and show None, yet the record is not
        // cleared.
        testsupport::pump (1200);
        EXPECT_EQ (routing, stored);
        EXPECT_EQ (devices.type->devicesCreated, created);
        EXPECT_EQ (page.getRoutingPanel().getVoiceBox().getText(), getNoneItemText());

        ASSERT_EQ (devices.open ("Card", channelBits ({ 0, 1, 2, 3 })), "");
        testsupport::pump (100);
        EXPECT_EQ (routing, stored);
        EXPECT_EQ (devices.type->devicesCreated, created + 1);
        // Once channels exist the stored positions show again: voice 1 is In 2.
        EXPECT_EQ (page.getRoutingPanel().getVoiceBox().getText(), "In 2");
    }
}
