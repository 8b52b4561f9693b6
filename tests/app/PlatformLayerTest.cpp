#include <gtest/gtest.h>

#include "platform/Locale.h"
#include "platform/MenuFont.h"
#include "platform/OperatingSystem.h"
#include "platform/TerminationRequest.h"
#include "platform/WebBrowser.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <map>

namespace
{

struct LocaleCase
{
    const char* text;
    const char* language;
    const char* region;
};

TEST (PlatformLocale, ParsesPosixLocaleNames)
{
    const LocaleCase cases[] = {
        { "fr_FR.UTF-8", "fr", "FR" },
        { "ja_JP.eucJP", "ja", "JP" },
        { "zh_TW.UTF-8@radical", "zh", "TW" },
        { "sr_RS@latin", "sr", "RS" },
        { "es_419.UTF-8", "es", "419" },
        { "de", "de", "" },
        { "ast_ES", "ast", "ES" },
        { "EN_us", "en", "US" },
        { "C", "", "" },
        { "C.UTF-8", "", "" },
        { "POSIX", "", "" },
        { "", "", "" },
        { "_US", "", "" },
        { "1234", "", "" },
        { "en_U5", "en", "" },
    };

    for (auto& c : cases)
    {
        auto info = platform::parsePosixLocale (c.text);
        EXPECT_EQ (info.language, juce::String (c.language)) << c.text;
        EXPECT_EQ (info.region, juce::String (c.region)) << c.text;
    }
}

TEST (PlatformLocale, FirstNonEmptyVariableWins)
{
    std::map<std::string, juce::String> environment;
    platform::LinuxLocale locale (
        [&] (const char* name)
        {
            auto found = environment.find (name);
            return found != environment.end() ? found->second : juce::String();
        });

    EXPECT_EQ (locale.getUserLocale(), platform::LocaleInfo {});

    environment["LANG"] = "ja_JP.UTF-8";
    EXPECT_EQ (locale.getUserLocale(), (platform::LocaleInfo { "ja", "JP" }));

    environment["LC_MESSAGES"] = "fr_CA.UTF-8";
    EXPECT_EQ (locale.getUserLocale(), (platform::LocaleInfo { "fr", "CA" }));

    environment["LC_ALL"] = "";
    EXPECT_EQ (locale.getUserLocale(), (platform::LocaleInfo { "fr", "CA" }));

    // A set but meaningless LC_ALL still decides: "C" means no locale, not "look further".
    environment["LC_ALL"] = "C";
    EXPECT_EQ (locale.getUserLocale(), platform::LocaleInfo {});
}

TEST (PlatformOperatingSystem, ParsesKernelReleases)
{
    struct Case
    {
        const char* release;
        std::optional<platform::OsVersion> expected;
    };
    const Case cases[] = {
        { "6.1.0-18-amd64", platform::OsVersion { 6, 1, 0 } },
        { "4.19.260", platform::OsVersion { 4, 19, 260 } },
        { "5.15.90.1-microsoft-standard-WSL2", platform::OsVersion { 5, 15, 90 } },
        { "3.10", platform::OsVersion { 3, 10, 0 } },
        { "6", platform::OsVersion { 6, 0, 0 } },
        { "6.x.1", platform::OsVersion { 6, 0, 1 } },
        { "", std::nullopt },
        { "linux", std::nullopt },
        { "99999999999.1", std::nullopt },
    };

    for (auto& c : cases)
        EXPECT_EQ (platform::parseKernelRelease (c.release), c.expected) << c.release;

    platform::LinuxOperatingSystem unknown ([] { return std::optional<juce::String>(); });
    EXPECT_FALSE (unknown.getVersion().has_value());

    auto running = platform::systemOperatingSystem().getVersion();
    ASSERT_TRUE (running.has_value());
    EXPECT_GE (running->major, 2);
}

TEST (PlatformMenuFont, PrefersAnInstalledCJKFamily)
{
    struct Case
    {
        juce::StringArray installed;
        juce::String expected; // empty: the default sans-serif face
    };
    const Case cases[] = {
        { { "DejaVu Sans", "IPAGothic", "IPAPGothic" }, "IPAPGothic" },
        { { "IPAGothic", "DejaVu Sans" }, "IPAGothic" },
        { { "IPAPGothic", "Noto Sans CJK JP" }, "Noto Sans CJK JP" },
        { { "DejaVu Sans", "ipapgothic" }, {} }, // family names match exactly
        { {}, {} },
    };

    const auto defaultFace = platform::LinuxMenuFont ([] { return juce::StringArray(); }).getMenuFont().faceName;
    EXPECT_TRUE (defaultFace.isNotEmpty());

    for (const auto& c : cases)
    {
        platform::LinuxMenuFont font ([&c] { return c.installed; });
        const auto info = font.getMenuFont();
        EXPECT_EQ (info.faceName, c.expected.isNotEmpty() ? c.expected : defaultFace)
            << c.installed.joinIntoString (",");
        EXPECT_FALSE (info.bold || info.italic || info.underlined);
    }
}

TEST (PlatformMenuFont, SystemFaceDrawsJapanese)
{
    auto info = platform::systemMenuFont().getMenuFont();
    ASSERT_TRUE (juce::Font::findAllTypefaceNames().contains (info.faceName)) << info.faceName;

    // Without glyphs every character draws the same missing-glyph shape (or nothing), so two
    // different texts give the same picture.
    auto render = [&info] (const char* utf8)
    {
        juce::Image image (juce::Image::ARGB, 200, 60, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (info.faceName, 40.0f, juce::Font::plain));
        g.drawSingleLineText (juce::String (juce::CharPointer_UTF8 (utf8)), 5, 45);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (image, png);
        return png.getMemoryBlock();
    };
    const auto blank = render ("");
    const auto nihongo = render ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");  // three kanji
    const auto katakana = render ("\xe3\x82\xa2\xe3\x82\xa6\xe3\x83\xac"); // three katakana
    EXPECT_NE (nihongo, blank) << info.faceName;
    EXPECT_NE (nihongo, katakana) << info.faceName << " has no Japanese glyphs";
}

TEST (PlatformWebBrowser, AddressValidation)
{
    struct Case
    {
        juce::String address;
        bool allowed;
    };
    const Case cases[] = {
        { "https://example.org", true },
        { "http://example.org/guide/index.html?lang=ja#top", true },
        { "HTTPS://Example.org/", true },
        { "https://example.org:8443/path", true },
        { "http://127.0.0.1:8000", true },
        { "https://[::1]:8080/", true },
        { "https://example.org/a%20b", true },
        { juce::String::fromUTF8 ("https://例え.jp/ページ"), true },
        { "https://example.org/" + juce::String::repeatedString ("a", 2048 - 20), true },
        { "https://example.org/" + juce::String::repeatedString ("a", 2048 - 19), false },
        { "", false },
        { "example.org", false },
        { "ftp://example.org", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "https:example.org", false },
        { "https://", false },
        { "https:///path", false },
        { "https://user@/path", false },
        { "https://:443/", false },
        { "https://example.org:80a/", false },
        { "https://[::1/", false },
        { "https://example.org/a b", false },
        { "https://example.org/\ttab", false },
        { "https://example.org/\nline", false },
        { juce::String::fromUTF8 ("https://example.org/\xe3\x80\x80"), false },
        { juce::String::fromUTF8 ("https://example.org/\xc2\x85"), false },
        { juce::String::fromUTF8 ("https://example.org/\xc2\xa0"), false },
        { "https://example.org/\"quoted\"", false },
        { "https://example.org/it's", false },
        { "https://example.org/a\\b", false },
        { "https://example.org/$(reboot)", false },
        { "https://example.org/`id`", false },
        { "--help", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (platform::isAllowedWebAddress (c.address), c.allowed) << c.address;
}

TEST (PlatformWebBrowser, StartsXdgOpenWithAnArgumentListOnlyForAllowedAddresses)
{
    std::vector<juce::StringArray> launched;
    bool launcherSucceeds = true;
    platform::LinuxWebBrowser browser (
        [&] (const juce::StringArray& arguments)
        {
            launched.push_back (arguments);
            return launcherSucceeds;
        });

    EXPECT_FALSE (browser.openWebPage ("https://example.org/$(touch x)"));
    EXPECT_TRUE (launched.empty());

    EXPECT_TRUE (browser.openWebPage ("https://example.org/guide?a=1&b=2;c"));
    ASSERT_EQ (launched.size(), 1u);
    EXPECT_EQ (launched[0], juce::StringArray ({ "xdg-open", "https://example.org/guide?a=1&b=2;c" }));

    launcherSucceeds = false;
    EXPECT_FALSE (browser.openWebPage ("https://example.org"));
}

TEST (PlatformWebBrowser, SpawnPassesArgumentsVerbatimWithoutAShell)
{
    auto folder = juce::File::createTempFile ("spawn");
    ASSERT_TRUE (folder.createDirectory());
    auto marker = folder.getChildFile ("a;b&c $HOME");

    // If a shell were involved, the metacharacters would split the name.
    ASSERT_TRUE (platform::spawnDetached ({ "touch", marker.getFullPathName() }));
    for (int i = 0; i < 200 && ! marker.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    EXPECT_TRUE (marker.existsAsFile());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    EXPECT_FALSE (platform::spawnDetached ({ "parlune-no-such-program-anywhere" }));
    EXPECT_FALSE (platform::spawnDetached ({}));
    folder.deleteRecursively();
}

TEST (PlatformTerminationRequest, SignalsBecomeOneCallOnTheMessageThread)
{
    struct sigaction before
    {
    };
    sigaction (SIGTERM, nullptr, &before);

    int requests = 0;
    bool onMessageThread = false;
    {
        platform::TerminationRequest handler (
            [&]
            {
                ++requests;
                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            });
        ASSERT_TRUE (handler.isInstalled());

        std::raise (SIGTERM);
        std::raise (SIGTERM);
        EXPECT_EQ (requests, 0); // nothing runs inside the signal handler
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ (requests, 1);
        EXPECT_TRUE (onMessageThread);

        std::raise (SIGINT);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        EXPECT_EQ (requests, 2);
    }

    struct sigaction after
    {
    };
    sigaction (SIGTERM, nullptr, &after);
    EXPECT_EQ (after.sa_handler, before.sa_handler);
}

} // namespace
