// The audio device page alone, at the size the settings overlay gives it in the default
// 1344 x 840 window, on JACK's dummy device (so its boxes show a real device), in English and
// Japanese, to build/screenshots/settings-devicepage-<language>.png.
#include "settings_ui/DeviceSelectorFactory.h"

#include "audio/ZephyneAudioService.h"
#include "services/PropertiesFileManager.h"

#include "tests/support/JackTestSupport.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/StandInUIHost.h"
#include "tests/support/Waiting.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

namespace
{
// The overlay in a 1344 x 840 window: a 1344 x 840 box with side margins of 19 and a title
// strip of 131 leaves a body 709 high; the right column, 654 wide from x = 672, gives the device
// page its top 70 % (496).
constexpr int pageWidth = 654;
constexpr int pageSeedHeight = 496;

// The overlay's own fill under its pages.
struct OverlayBackground : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }
};
} // namespace

TEST (DevicePagePictures, OnTheJackDummyDeviceInEnglishAndJapanese)
{
    testsupport::JackDummyServer server;
    ASSERT_TRUE (server.isRunning()) << server.whyNotRunning();
    testsupport::ScopedHome home;
    testsupport::ScopedSkinLookAndFeel skin;
    auto* store = ambrel::PropertiesFileManager::getInstance();
    store->clearSections();
    testsupport::storeJackDeviceSetup (*store);

    ambrel::ZephyneAudioService service;
    ambrel::installDeviceSelectorFactory (service);
    int rebuilt = 0;
    service.onGraphRebuilt = [&rebuilt] { ++rebuilt; };
    ASSERT_TRUE (testsupport::pumpUntil ("the graph built for the device", [&rebuilt] { return rebuilt > 0; }));

    for (const auto* language : testsupport::pictureLanguages)
    {
        const auto name = juce::String ("settings-devicepage-") + language;
        SCOPED_TRACE (name);
        testsupport::ScopedUILanguage scoped (language);

        testsupport::StandInUIHost host;
        OverlayBackground background;
        host.addAndMakeVisible (background);
        auto page = service.createDeviceSelector();
        background.addAndMakeVisible (*page);
        page->setBounds (0, 0, pageWidth, pageSeedHeight);
        testsupport::pump (100);

        // The page takes the height its controls need; the picture shows all of it.
        const int height = juce::jmax (pageSeedHeight, page->getHeight());
        host.setSize (pageWidth, height);
        background.setBounds (host.getLocalBounds());
        const auto image = testsupport::savePicture (host, name);

        EXPECT_EQ (image.getWidth(), pageWidth);
        EXPECT_FALSE (testsupport::isOneFlatColour (image));
    }
}
