/*
 * Tests the boot-log record: its attribute order and values from fixed sources, the fallbacks when
 * locale or OS version is unknown, that writing it replaces the BootLog settings section and
 * survives a save and reload, and the warning for kernels older than 4.0. Sources holds the clock
 * value, locale and OS that get() hands out by pointer and through a lambda capturing this, so a
 * Sources must outlive every BootLogSources taken from it.
 */
#include <gtest/gtest.h>

#include "app/BootLog.h"
#include "tests/support/FixedLocale.h"
#include "services/PropertiesFileManager.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{

using testsupport::FixedLocale;

struct FixedOperatingSystem final : platform::OperatingSystem
{
    // Returned as is; nullopt stands for a version the system could not report.
    std::optional<platform::OsVersion> version;
    std::optional<platform::OsVersion> getVersion() const override { return version; }
};

struct Sources
{
    juce::int64 now = 1700000000123;
    FixedLocale locale;
    FixedOperatingSystem os;

    BootLogSources get()
    {
        // The clock lambda reads now when called, not when get() runs.
        return { [this] { return now; }, &locale, &os };
    }
};

// In stored order, so a test can check the order the record writes them in.
juce::StringArray attributeNames (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));
    return names;
}

TEST (BootLog, RecordAttributesInOrder)
{
    Sources sources;
    sources.locale.info = { "ja", "JP" };
    sources.os.version = platform::OsVersion { 6, 1, 76 };

    auto record = createBootLogRecord (sources.get());
    ASSERT_NE (record, nullptr);
    EXPECT_EQ (record->getTagName(), "BOOTLOG");
    EXPECT_EQ (attributeNames (*record),
               juce::StringArray ({ "ApplicationVersion", "UnixTimeMillis", "Region", "Language",
                                    "OperatingSystemVersion", "LarynthVersion" }));
    EXPECT_EQ (record->getStringAttribute ("ApplicationVersion"), "1.2.0");
    EXPECT_EQ (record->getStringAttribute ("UnixTimeMillis"), "1700000000123");
    EXPECT_EQ (record->getStringAttribute ("Region"), "JP");
    EXPECT_EQ (record->getStringAttribute ("Language"), "ja");
    // The three version numbers joined by spaces.
    EXPECT_EQ (record->getStringAttribute ("OperatingSystemVersion"), "6 1 76");
    EXPECT_EQ (record->getStringAttribute ("LarynthVersion"), "1.2.0");
}

TEST (BootLog, FallbacksForUnknownFacts)
{
    struct Case
    {
        platform::LocaleInfo locale;
        std::optional<platform::OsVersion> os;
        const char* region;
        const char* language;
        const char* osText;
    };
    // An empty locale falls back to US and en, an empty region alone to US, and an unknown OS to
    // empty text.
    const Case cases[] = {
        { {}, std::nullopt, "US", "en", "" },
        { { "fr", "" }, platform::OsVersion { 4, 0, 0 }, "US", "fr", "4 0 0" },
        { { "zh", "TW" }, platform::OsVersion { 5, 10, 209 }, "TW", "zh", "5 10 209" },
    };

    for (auto& c : cases)
    {
        Sources sources;
        sources.locale.info = c.locale;
        sources.os.version = c.os;

        auto record = createBootLogRecord (sources.get());
        EXPECT_EQ (record->getStringAttribute ("Region"), c.region);
        EXPECT_EQ (record->getStringAttribute ("Language"), c.language);
        EXPECT_EQ (record->getStringAttribute ("OperatingSystemVersion"), c.osText);
        EXPECT_EQ (record->getNumAttributes(), 6); // an empty text is still written
    }

    // The real clock gives the present, in milliseconds.
    auto record = createBootLogRecord (BootLogSources::system());
    auto written = record->getStringAttribute ("UnixTimeMillis").getLargeIntValue();
    // Within a minute of the test's own clock, which also shows the value is milliseconds, not
    // seconds.
    EXPECT_LE (std::abs (written - juce::Time::currentTimeMillis()), 60000);
}

TEST (BootLog, LatestStartReplacesTheSectionAndSurvivesTheFile)
{
    juce::TemporaryFile settingsFile (".settings");
    Sources sources;
    sources.locale.info = { "en", "GB" };
    sources.os.version = platform::OsVersion { 6, 1, 0 };

    {
        // This store and file are destroyed at the end of the block, so the store below reads only
        // what was saved to disk.
        juce::PropertiesFile file (settingsFile.getFile(), ambrel::PropertiesFileManager::getSettingsFileOptions());
        ambrel::PropertiesFileManager store;
        store.setPropertiesFile (&file);
        store.loadSettings();

        writeBootLog (store, sources.get());
        sources.now += 5000;
        // The second write, 5000 ms later, must replace the first rather than add to it: the
        // reloaded section has no children and the later time.
        writeBootLog (store, sources.get());
        store.saveSettings();
    }

    juce::PropertiesFile file (settingsFile.getFile(), ambrel::PropertiesFileManager::getSettingsFileOptions());
    ambrel::PropertiesFileManager store;
    store.setPropertiesFile (&file);
    store.loadSettings();

    auto* bootLog = store.getSection ("BootLog");
    ASSERT_NE (bootLog, nullptr);
    EXPECT_EQ (bootLog->getTagName(), "BOOTLOG");
    EXPECT_EQ (bootLog->getNumChildElements(), 0);
    EXPECT_EQ (bootLog->getStringAttribute ("UnixTimeMillis"), juce::String (sources.now));
    EXPECT_EQ (bootLog->getStringAttribute ("Region"), "GB");

    // A record of this very build never asks about a newer version.
    store.setVersionAlert (
        []
        {
            ADD_FAILURE() << "version alert shown";
            return 1;
        });
    // The alert callback fails the test if called at all.
    EXPECT_TRUE (store.confirmSettingsVersion());
}

TEST (BootLog, WarnsBelowTheMinimumKernel)
{
    struct Case
    {
        std::optional<platform::OsVersion> version;
        bool warns;
    };
    // Everything below 4.0.0 warns, even 3.999.999; an unknown version does not.
    const Case cases[] = {
        { platform::OsVersion { 2, 6, 32 }, true },    { platform::OsVersion { 3, 10, 0 }, true },
        { platform::OsVersion { 3, 999, 999 }, true }, { platform::OsVersion { 4, 0, 0 }, false },
        { platform::OsVersion { 4, 19, 0 }, false },   { platform::OsVersion { 6, 1, 0 }, false },
        { platform::OsVersion { 10, 0, 0 }, false },   { std::nullopt, false },
    };

    for (auto& c : cases)
    {
        FixedOperatingSystem os;
        os.version = c.version;

        juce::StringArray shown;
        // The callback stands in for the dialog and records its title, message and button texts.
        checkOperatingSystemVersion (
            os,
            [&] (const juce::String& title, const juce::String& message, const juce::String& button) {
                shown = { title, message, button };
            });

        // Only names the failing case in messages.
        auto label = c.version ? getOperatingSystemVersionString (os) : juce::String ("unknown");
        EXPECT_EQ (isOperatingSystemDeprecated (c.version), c.warns) << label;
        if (c.warns)
            EXPECT_EQ (shown, juce::StringArray ({ "MSG_Deprecated", "MSG_DeprecatedSystem", "General_Close" }))
                << label;
        else
            EXPECT_TRUE (shown.isEmpty()) << label;
    }

    // The machine running the tests is supported.
    EXPECT_FALSE (isOperatingSystemDeprecated (platform::systemOperatingSystem().getVersion()));
}

} // namespace
