// Renders the settings overlay in a stand-in host of the default 1344 x 840 window, in each run
// mode and in English and Japanese, to build/screenshots/settings-<mode>-<page>-<language>.png:
// the whole overlay ("overlay") and each page it shows, cut from the same rendering. The audio
// service runs on JACK's dummy device, so the device page shows a real device.
#include "settings_ui/PupackSelectorEditor.h"

#include "tests/support/JackTestSupport.h"
#include "tests/support/SettingsOverlaySession.h"
#include "tests/support/Waiting.h"
#include "tests/support/WidgetPictures.h"

#include <utility>
#include <vector>

using namespace testsupport;

TEST (SettingsPictures, EveryPageInEveryRunModeInEnglishAndJapanese)
{
    JackDummyServer server;
    ASSERT_TRUE (server.isRunning()) << server.whyNotRunning();
    auto* store = ambrel::PropertiesFileManager::getInstance();
    store->clearSections();
    storeJackDeviceSetup (*store);

    for (auto mode : { RunMode::normal, RunMode::client, RunMode::develop })
        for (const auto* language : pictureLanguages)
        {
            const auto prefix = juce::String ("settings-") + modeName (mode) + "-";
            const auto suffix = juce::String ("-") + language;
            SCOPED_TRACE (prefix + language);

            ScopedSkinLookAndFeel skin;
            ScopedUILanguage scoped (language);
            OverlaySession session (mode);
            int rebuilt = 0;
            session.service.onGraphRebuilt = [&rebuilt] { ++rebuilt; };
            ASSERT_TRUE (pumpUntil ("the graph built for the device", [&rebuilt] { return rebuilt > 0; }));

            // A folder that reads the same in every run, and a chosen package, so the tables show a
            // selection and its controls.
            if (session.recorderPage != nullptr)
            {
                session.service.setRecordingDirectory ("/home/parlune/Music/Takes");
                session.recorderPage->updateLabels();
            }

            session.selector().setSlotIdentifier (0, "quillsoft");
            session.host.showSettings (true);
            pumpMessages (50);

            auto& overlay = *session.overlay;
            const auto whole = savePicture (session.host, prefix + "overlay" + suffix);
            EXPECT_EQ (whole.getWidth(), defaultWindowWidth);
            EXPECT_FALSE (isOneFlatColour (whole));

            std::vector<std::pair<const char*, juce::Component*>> pages {
                { "package", overlay.getPackagePage() },
                { "device", overlay.getDevicePage() },
            };

            if (session.recorderPage != nullptr)
                pages.emplace_back ("recorder", session.recorderPage);

            if (session.oscPage != nullptr)
                pages.emplace_back ("osc", session.oscPage);

            if (mode == RunMode::normal)
                pages.emplace_back ("information", &overlay.getInformationStrip());

            for (const auto& [name, page] : pages)
            {
                SCOPED_TRACE (name);
                ASSERT_NE (page, nullptr);
                const auto area = session.host.getLocalArea (page, page->getLocalBounds());
                ASSERT_FALSE (area.isEmpty());

                const auto image = session.host.createComponentSnapshot (area, true, 1.0f);
                saveImage (image, prefix + name + suffix);
                EXPECT_FALSE (isOneFlatColour (image));
            }
        }

    store->clearSections();
}
