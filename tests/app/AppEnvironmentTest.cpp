/*
 * Checks AppEnvironment against a fixed locale and a fake menu font, with a scratch folder
 * standing in for its file locations. It covers run-mode detection from marker files in that
 * folder and the UI language taken from the locale. It also covers how typefaces are chosen: a
 * per-language font file found under the folder first, the menu font's face files or family name
 * otherwise. Last, it checks that the singleton is created once and deleted explicitly. The font
 * tests copy installed DejaVu files, and they skip or leave out cases when those files are
 * missing.
 */
#include <gtest/gtest.h>

#include "services/AppEnvironment.h"
#include "tests/support/FixedLocale.h"

#include <map>

namespace
{

struct FixedMenuFont final : platform::MenuFont
{
    platform::MenuFontInfo info;
    // Mutable because getMenuFont is const. It records the last language asked for, so a test can
    // tell whether the menu font was consulted at all.
    mutable juce::String askedLanguage;

    platform::MenuFontInfo getMenuFont (const juce::String& language) const override
    {
        askedLanguage = language;
        return info;
    }
};

using testsupport::FixedLocale;

class AppEnvironmentTest : public ::testing::Test
{
protected:
    juce::TemporaryFile folderHolder;
    // Initialised from folderHolder, which works only because folderHolder is declared first and
    // so is constructed first. TemporaryFile supplies a unique path, which SetUp turns into a
    // directory.
    juce::File folder = folderHolder.getFile();
    FixedLocale locale;
    FixedMenuFont menuFont;

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // Builds a fresh Platform from the fixture's members, so changes a test makes to locale or
    // menuFont are seen by each environment made afterwards.
    AppEnvironment::Platform makePlatform() { return { &locale, &menuFont, folder, folder }; }

    static juce::File systemFont (const char* name)
    {
        // Only the DejaVu TrueType directory is looked in. The tests that need these files check
        // existsAsFile first and skip or trim their setup when a file is absent.
        return juce::File ("/usr/share/fonts/truetype/dejavu").getChildFile (name);
    }

    void placeFont (const juce::File& source, const juce::String& relativePath)
    {
        auto target = folder.getChildFile (relativePath);
        ASSERT_TRUE (target.getParentDirectory().createDirectory());
        // ASSERT inside a helper only returns from the helper, so the calling test continues even
        // if the copy failed.
        ASSERT_TRUE (source.copyFileTo (target));
    }
};

TEST_F (AppEnvironmentTest, RunModeFromMarkers)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> files;
        std::vector<const char*> folders;
        RunMode expected;
    };
    // The cases show the rules: markers count only in the folder itself and with exact case, the
    // develop marker wins over the client one, and a directory with a marker's name counts like a
    // file.
    const Case cases[] = {
        { "no marker", {}, {}, RunMode::normal },
        { "client", { "Mclient._st" }, {}, RunMode::client },
        { "develop", { "Mdev._st" }, {}, RunMode::develop },
        { "both", { "Mclient._st", "Mdev._st" }, {}, RunMode::develop },
        { "folder marker", {}, { "Mdev._st" }, RunMode::develop },
        { "wrong case", { "mdev._st", "MCLIENT._ST" }, {}, RunMode::normal },
        { "marker one level down", { "sub/Mdev._st" }, {}, RunMode::normal },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from an empty folder, so markers from an earlier case cannot leak into
        // it.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());

        for (auto* f : c.files)
        {
            // The parent is created first so that nested names such as "sub/Mdev._st" can be made.
            ASSERT_TRUE (folder.getChildFile (f).getParentDirectory().createDirectory());
            ASSERT_TRUE (folder.getChildFile (f).create());
        }
        for (auto* d : c.folders)
            ASSERT_TRUE (folder.getChildFile (d).createDirectory());

        AppEnvironment environment (makePlatform());
        // Construction alone does not look for markers; only detectRunMode changes the mode.
        EXPECT_EQ (environment.getRunMode(), RunMode::normal); // until detected
        environment.detectRunMode();
        EXPECT_EQ (environment.getRunMode(), c.expected);
    }
}

TEST_F (AppEnvironmentTest, UILanguageFromTheSystemLocale)
{
    struct Case
    {
        const char* lang;
        const char* expected;
    };
    // Only Japanese and Chinese are taken from LANG, and both Chinese regions give "zh". Any other
    // language, the C locale or an unset LANG all give "en".
    const Case cases[] = {
        { "fr_FR.UTF-8", "en" }, { "ja_JP.UTF-8", "ja" }, { "zh_CN.UTF-8", "zh" }, { "zh_TW.UTF-8", "zh" },
        { "en_GB.UTF-8", "en" }, { "C", "en" },           { nullptr, "en" },
    };

    for (auto& c : cases)
    {
        std::map<std::string, juce::String> env;
        if (c.lang != nullptr)
            env["LANG"] = c.lang;

        platform::LinuxLocale linuxLocale (
            [&] (const char* name)
            {
                auto found = env.find (name);
                // Variables missing from the map read as an empty String, which is how the
                // unset-LANG case is expressed.
                return found != env.end() ? found->second : juce::String();
            });

        auto p = makePlatform();
        // Swaps in the Linux locale reader, so this test exercises LANG parsing rather than the
        // FixedLocale.
        p.locale = &linuxLocale;
        AppEnvironment environment (p);
        EXPECT_EQ (environment.getUILanguage(), juce::String (c.expected)) << (c.lang ? c.lang : "unset");
    }
}

TEST_F (AppEnvironmentTest, UILanguageFollowsLocaleChanges)
{
    AppEnvironment environment (makePlatform());
    // The locale is changed after construction and the result still follows it, so getUILanguage
    // reads the locale on each call rather than once.
    locale.info = { "ja", "JP" };
    EXPECT_EQ (environment.getUILanguage(), "ja");
    locale.info = { "de", "DE" };
    EXPECT_EQ (environment.getUILanguage(), "en");
}

TEST (AppEnvironmentFonts, EveryUILanguageHasAFontFile)
{
    for (auto* code : availableLanguages)
        EXPECT_TRUE (languageFontFiles.at (code).endsWith (".otf")) << code;

    // languageFontFiles.at throws for a language without an entry, and "fr" is not a UI language.
    EXPECT_THROW (languageFontFiles.at ("fr"), std::out_of_range);
}

TEST_F (AppEnvironmentTest, TypefaceFallsBackToTheMenuFont)
{
    menuFont.info = { "DejaVu Serif", true, true, false, {}, {} };

    // Nothing to find, a folder and a wrong-case copy under the font's name, and a file
    // with the right name that is not a font.
    ASSERT_TRUE (folder.getChildFile ("fonts/NotoSansCJKjp-Medium.otf").createDirectory());
    if (systemFont ("DejaVuSans.ttf").existsAsFile())
        placeFont (systemFont ("DejaVuSans.ttf"), "other/notosanscjkjp-medium.otf");
    ASSERT_TRUE (folder.getChildFile ("broken").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("broken/NotoSansCJKjp-Medium.otf").replaceWithText ("not a font"));
    ASSERT_TRUE (folder.getChildFile ("empty/NotoSansCJKjp-Medium.otf").getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.getChildFile ("empty/NotoSansCJKjp-Medium.otf").create());
    juce::MemoryBlock fontBytes;
    // The truncated file keeps only the first 64 bytes of a real font, so it starts like a font
    // but cannot be loaded.
    if (systemFont ("DejaVuSans.ttf").loadFileAsData (fontBytes))
    {
        ASSERT_TRUE (folder.getChildFile ("truncated").createDirectory());
        ASSERT_TRUE (
            folder.getChildFile ("truncated/NotoSansCJKjp-Medium.otf").replaceWithData (fontBytes.getData(), 64));
    }

    locale.info = { "ja", "JP" };
    AppEnvironment environment (makePlatform());
    auto font = environment.createUITypeface();

    // Every attribute comes from the menu-font info set at the top, with bold and italic on and
    // underline off.
    EXPECT_EQ (font.getTypefaceName(), "DejaVu Serif");
    EXPECT_EQ (font.getHeight(), 24.0f);
    EXPECT_TRUE (font.isBold());
    EXPECT_TRUE (font.isItalic());
    EXPECT_FALSE (font.isUnderlined());
}

TEST_F (AppEnvironmentTest, PlainAndBoldFacesOfTheMenuFont)
{
    auto sans = systemFont ("DejaVuSans.ttf");
    auto sansBold = systemFont ("DejaVuSans-Bold.ttf");
    auto serif = systemFont ("DejaVuSerif.ttf");
    if (! sans.existsAsFile() || ! sansBold.existsAsFile() || ! serif.existsAsFile())
        GTEST_SKIP() << "DejaVu fonts not installed";

    struct Case
    {
        const char* name;
        platform::MenuFontInfo menu;
        bool fontFileBeside;
        const char* plain; // "family/style" of the plain face
        const char* bold;  // of the bold face; empty: none, the plain face serves
    };
    // Face files given by the menu font win when readable. An unreadable file falls back to the
    // family name, which finds a bold face only when the system has one by that name. A language
    // font file in the folder overrides the menu font completely.
    const Case cases[] = {
        { "faces from files",
          { "Menu", false, false, false, { sans, 0 }, { sansBold, 0 } },
          false,
          "DejaVu Sans/Book",
          "DejaVu Sans/Bold" },
        { "family without bold", { "Menu", false, false, false, { sans, 0 }, {} }, false, "DejaVu Sans/Book", "" },
        { "unreadable face: by name",
          { "DejaVu Serif", false, false, false, { folder.getChildFile ("gone.ttf"), 0 }, {} },
          false,
          "DejaVu Serif/Book",
          "" },
        { "by name only",
          { "DejaVu Sans", false, false, false, {}, {} },
          false,
          "DejaVu Sans/Book",
          "DejaVu Sans/Bold" },
        { "font file beside the executable",
          { "Menu", false, false, false, { sans, 0 }, { sansBold, 0 } },
          true,
          "DejaVu Serif/Book",
          "" },
    };

    auto describe = [] (const juce::Typeface::Ptr& t)
    { return t == nullptr ? juce::String() : t->getName() + "/" + t->getStyle(); };

    for (const auto& c : cases)
    {
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        if (c.fontFileBeside)
            placeFont (serif, "fonts/NotoSansCJKsc-Medium.otf");

        menuFont.info = c.menu;
        locale.info = { "zh", "TW" };
        AppEnvironment environment (makePlatform());

        EXPECT_EQ (describe (environment.createUITypeface().getTypefacePtr()), c.plain) << c.name;
        EXPECT_EQ (describe (environment.createBoldUITypeface()), c.bold) << c.name;
        // The menu font is asked with "zh" only when no language font file was found. The file
        // beside the executable leaves it unasked.
        EXPECT_EQ (menuFont.askedLanguage, c.fontFileBeside ? "" : "zh") << c.name;
        // Cleared so the next case's check sees only its own request.
        menuFont.askedLanguage = {};
    }
}

TEST_F (AppEnvironmentTest, TypefaceFromTheFontFileOfTheLanguage)
{
    auto sans = systemFont ("DejaVuSans.ttf");
    auto serif = systemFont ("DejaVuSerif.ttf");
    if (! sans.existsAsFile() || ! serif.existsAsFile())
        GTEST_SKIP() << "DejaVu fonts not installed";

    menuFont.info = { "Menu Face", false, false, false, {}, {} };

    // zh takes only the simplified-Chinese file; the Japanese one beside it is ignored.
    placeFont (serif, "fonts/NotoSansCJKjp-Medium.otf");
    placeFont (sans, "fonts/NotoSansCJKsc-Medium.otf");

    locale.info = { "zh", "CN" };
    AppEnvironment environment (makePlatform());
    // The sc file holds DejaVu Sans and the jp file holds DejaVu Serif, so the typeface name shows
    // which file was chosen.
    EXPECT_EQ (environment.createUITypeface().getTypefacePtr()->getName(), "DejaVu Sans");

    locale.info = { "ja", "JP" };
    // The same environment gives a different typeface once the locale changes, so the choice is
    // made on each call.
    EXPECT_EQ (environment.createUITypeface().getTypefacePtr()->getName(), "DejaVu Serif");

    // English uses the Japanese file as well.
    locale.info = {};
    EXPECT_EQ (environment.createUITypeface().getTypefacePtr()->getName(), "DejaVu Serif");
}

TEST_F (AppEnvironmentTest, LastMatchingFontFileFoundWins)
{
    auto sans = systemFont ("DejaVuSans.ttf");
    auto serif = systemFont ("DejaVuSerif.ttf");
    if (! sans.existsAsFile() || ! serif.existsAsFile())
        GTEST_SKIP() << "DejaVu fonts not installed";

    placeFont (sans, "a/NotoSansCJKjp-Medium.otf");
    placeFont (serif, "b/deeper/NotoSansCJKjp-Medium.otf");

    // The search order is the directory walk's; the last match in it decides.
    auto found = folder.findChildFiles (juce::File::findFiles, true, "NotoSansCJKjp-Medium.otf",
                                        juce::File::FollowSymlinks::noCycles);
    ASSERT_EQ (found.size(), 2);
    // The expectation is derived from the walk's actual order rather than assumed. If the last
    // match lies in "a", its DejaVu Sans copy must win.
    auto expected = found.getLast().getParentDirectory().getFileName() == "a" ? "DejaVu Sans" : "DejaVu Serif";

    locale.info = { "ja", "JP" };
    AppEnvironment environment (makePlatform());
    EXPECT_EQ (environment.createUITypeface().getTypefacePtr()->getName(), expected);
}

TEST (AppEnvironmentSingleton, CreatedOnceAndDeletedExplicitly)
{
    // Clears any instance left by another test, so createInstance below really creates one.
    AppEnvironment::deleteInstance();

    FixedLocale locale;
    locale.info = { "ja", "JP" };
    FixedMenuFont menuFont;
    auto* created = AppEnvironment::createInstance ({ &locale, &menuFont, {}, {} });
    ASSERT_NE (created, nullptr);
    EXPECT_EQ (AppEnvironment::getInstance(), created);
    // A second createInstance returns the existing object and ignores its platform. The "ja" check
    // below confirms that the first platform's locale is still in use.
    EXPECT_EQ (AppEnvironment::createInstance (AppEnvironment::systemPlatform()), created);
    EXPECT_EQ (AppEnvironment::getInstance()->getUILanguage(), "ja");

    // Deleted here, while the locale and menu font it points to are still alive in this scope.
    AppEnvironment::deleteInstance();
    AppEnvironment::deleteInstance(); // a second delete is harmless

    std::vector<std::thread> threads;
    // The vector is sized up front, so each thread writes only its own slot and nothing
    // reallocates while the threads run.
    std::vector<AppEnvironment*> seen (8, nullptr);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = AppEnvironment::getInstance(); });
    for (auto& t : threads)
        t.join();

    // With no instance present, the first getInstance creates one, and all eight concurrent
    // callers get that same object.
    ASSERT_NE (seen[0], nullptr);
    for (auto* p : seen)
        EXPECT_EQ (p, seen[0]);

    AppEnvironment::deleteInstance();
}

} // namespace
