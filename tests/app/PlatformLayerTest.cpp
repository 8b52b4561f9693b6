/*
 * Checks the Linux platform layer: reading POSIX locale names and locale variables, reading kernel
 * release strings, choosing a menu font from a list of installed faces, checking web addresses,
 * starting programs from an argument list without a shell, turning termination signals into calls,
 * and waking the event loop. Most tests hand the class a lambda in place of the environment,
 * release source, font list or launcher, so each result follows from the cases alone. A few use
 * the real system instead: the running kernel, the installed fonts, spawned processes, raised
 * signals and the message loop pumped by the test. The signal and wakeup tests expect their
 * callbacks on the message thread, reached only by pumping.
 */
#include <gtest/gtest.h>

#include "platform/EventLoopWakeup.h"
#include "platform/FontData.h"
#include "platform/Locale.h"
#include "platform/MenuFont.h"
#include "platform/OperatingSystem.h"
#include "platform/TerminationRequest.h"
#include "platform/WebBrowser.h"

#include "tests/support/Waiting.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{

// One locale name and the language and region it must give; an empty string means no value.
struct LocaleCase
{
    const char* text;
    const char* language;
    const char* region;
};

TEST (PlatformLocale, ParsesPosixLocaleNames)
{
    // The cases set the rules: the codeset after '.' and the modifier after '@' are dropped, the
    // language is lowercased and the region uppercased, as "EN_us" gives en and US. Three-letter
    // languages and the numeric region 419 are kept. C, POSIX, an empty name, a missing language
    // and digits give nothing, and a region that is neither letters nor all digits, such as "U5",
    // is dropped while its language stays.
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
    // The lookup lambda stands in for the environment; a name not in the map gives an empty
    // string.
    platform::LinuxLocale locale (
        [&] (const char* name)
        {
            auto found = environment.find (name);
            return found != environment.end() ? found->second : juce::String();
        });

    EXPECT_EQ (locale.getUserLocale(), platform::LocaleInfo {});

    environment["LANG"] = "ja_JP.UTF-8";
    // LANG alone decides when nothing else is set.
    EXPECT_EQ (locale.getUserLocale(), (platform::LocaleInfo { "ja", "JP" }));

    environment["LC_MESSAGES"] = "fr_CA.UTF-8";
    // LC_MESSAGES takes precedence over LANG.
    EXPECT_EQ (locale.getUserLocale(), (platform::LocaleInfo { "fr", "CA" }));

    environment["LC_ALL"] = "";
    // An empty LC_ALL is treated as unset, so LC_MESSAGES still decides.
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

    // A source with no release gives no version instead of a default.
    platform::LinuxOperatingSystem unknown ([] { return std::optional<juce::String>(); });
    EXPECT_FALSE (unknown.getVersion().has_value());

    // The real system; a major version of at least 2 is only a sanity bound.
    auto running = platform::systemOperatingSystem().getVersion();
    ASSERT_TRUE (running.has_value());
    EXPECT_GE (running->major, 2);
}

TEST (PlatformMenuFont, PicksTheCJKFaceOfTheLanguage)
{
    using platform::FontFace;
    using platform::InstalledFace;
    using Faces = std::vector<InstalledFace>;

    // The files are never opened here; each face is identified by file and index within the file.
    const juce::File regular ("/fonts/NotoSansCJK-Regular.ttc"), bold ("/fonts/NotoSansCJK-Bold.ttc"),
        medium ("/fonts/NotoSansCJK-Medium.ttc"), ipagp ("/fonts/ipagp.ttf"), ipag ("/fonts/ipag.ttf"),
        dejavu ("/fonts/DejaVuSans.ttf");

    // Several families share one collection file at different indices, so the expected index tells
    // which family was picked.
    const Faces noto {
        { "Noto Sans CJK JP", "Regular", { regular, 0 } }, { "Noto Sans CJK KR", "Regular", { regular, 1 } },
        { "Noto Sans CJK SC", "Regular", { regular, 2 } }, { "Noto Sans Mono CJK JP", "Regular", { regular, 5 } },
        { "Noto Sans CJK JP", "Bold", { bold, 0 } },       { "Noto Sans CJK SC", "Bold", { bold, 2 } },
        { "Noto Sans Mono CJK SC", "Bold", { bold, 7 } },
    };
    const Faces ipa {
        { "IPAGothic", "Regular", { ipag, 0 } },
        { "IPAPGothic", "Regular", { ipagp, 0 } },
        { juce::String (juce::CharPointer_UTF8 ("IPA P\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf")),
          "Regular",
          { ipagp, 0 } },
    };
    const Faces others { { "DejaVu Sans", "Book", { dejavu, 0 } }, { "DejaVu Sans", "Bold", { dejavu, 0 } } };
    // Concatenates the lists in the order given; the English case lists the other families first
    // and still expects the CJK JP face, so the choice does not go by list order.
    auto join = [] (std::initializer_list<Faces> lists)
    {
        Faces all;
        for (auto& l : lists)
            all.insert (all.end(), l.begin(), l.end());
        return all;
    };

    struct Case
    {
        const char* name;
        Faces installed;
        const char* language;
        juce::String family; // empty: the default sans-serif, known by name only
        FontFace face, boldFace;
    };
    // By these cases: the CJK JP family is chosen for en and ja and the SC family for zh; a Medium
    // face is preferred as the plain face over Regular; a family with only a bold face is not used
    // and the P gothic family is taken instead, with no bold face; that family is preferred over
    // the plain gothic one, even for zh; family names must match case exactly; and with no CJK
    // face, or nothing listed, the default face comes back with both faces unset.
    const Case cases[] = {
        { "Noto, English", join ({ others, ipa, noto }), "en", "Noto Sans CJK JP", { regular, 0 }, { bold, 0 } },
        { "Noto, Japanese", join ({ noto, ipa }), "ja", "Noto Sans CJK JP", { regular, 0 }, { bold, 0 } },
        { "Noto, Chinese", join ({ noto, ipa }), "zh", "Noto Sans CJK SC", { regular, 2 }, { bold, 2 } },
        { "Noto with Medium",
          join ({ noto, { { "Noto Sans CJK JP", "Medium", { medium, 0 } } } }),
          "ja",
          "Noto Sans CJK JP",
          { medium, 0 },
          { bold, 0 } },
        { "Noto bold only",
          join ({ { { "Noto Sans CJK JP", "Bold", { bold, 0 } } }, ipa }),
          "ja",
          "IPAPGothic",
          { ipagp, 0 },
          {} },
        { "only IPA", join ({ others, ipa }), "ja", "IPAPGothic", { ipagp, 0 }, {} },
        { "only IPA, Chinese", ipa, "zh", "IPAPGothic", { ipagp, 0 }, {} },
        { "fixed-width IPA only", { ipa[0] }, "en", "IPAGothic", { ipag, 0 }, {} },
        { "family names match exactly", { { "ipapgothic", "Regular", { ipagp, 0 } } }, "ja", {}, {}, {} },
        { "no CJK font", others, "ja", {}, {}, {} },
        { "nothing listed", {}, "en", {}, {}, {} },
    };

    // The default face is whatever an empty font list gives for English; cases with an empty
    // family expect exactly that name.
    const auto defaultFace = platform::LinuxMenuFont ([] { return Faces(); }).getMenuFont ("en").faceName;
    EXPECT_TRUE (defaultFace.isNotEmpty());

    for (const auto& c : cases)
    {
        platform::LinuxMenuFont font ([&c] { return c.installed; });
        const auto info = font.getMenuFont (c.language);
        EXPECT_EQ (info.faceName, c.family.isNotEmpty() ? c.family : defaultFace) << c.name;
        EXPECT_TRUE (info.face == c.face)
            << c.name << ": " << info.face.file.getFullPathName() << " " << info.face.index;
        EXPECT_TRUE (info.boldFace == c.boldFace)
            << c.name << ": " << info.boldFace.file.getFullPathName() << " " << info.boldFace.index;
        // In every case the result is plain: no bold, italic or underline flag.
        EXPECT_FALSE (info.bold || info.italic || info.underlined) << c.name;
    }
}

TEST (PlatformMenuFont, SystemFacesDrawJapaneseAndBold)
{
    // Without glyphs every character draws the same missing-glyph shape (or nothing), so two
    // different texts give the same picture.
    auto render = [] (const juce::Font& font, const char* utf8)
    {
        // Draws white text on a transparent 200 by 60 image and returns it as PNG bytes, so two
        // pictures compare as memory blocks.
        juce::Image image (juce::Image::ARGB, 200, 60, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawSingleLineText (juce::String (juce::CharPointer_UTF8 (utf8)), 5, 45);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (image, png);
        return png.getMemoryBlock();
    };
    const char* nihongo = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e";  // three kanji
    const char* katakana = "\xe3\x82\xa2\xe3\x82\xa6\xe3\x83\xac"; // three katakana

    // The family names are checked only when this collection file is installed; otherwise only the
    // drawing checks run.
    const bool notoInstalled = juce::File ("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc").existsAsFile();

    for (const char* language : { "ja", "zh" })
    {
        const auto info = platform::systemMenuFont().getMenuFont (language);
        SCOPED_TRACE (info.faceName);

        if (notoInstalled)
        {
            EXPECT_EQ (info.faceName, juce::String (language) == "zh" ? "Noto Sans CJK SC" : "Noto Sans CJK JP");
            EXPECT_TRUE (info.boldFace.isSet());
        }

        // An unset face falls back to a font by family name; a set one is loaded from its file and
        // index and given height 40.
        auto load = [&info] (const platform::FontFace& face, int style)
        {
            if (! face.isSet())
                return juce::Font (info.faceName, 40.0f, style);

            auto typeface = platform::loadFontFace (face.file, face.index);
            EXPECT_NE (typeface, nullptr) << face.file.getFullPathName() << " " << face.index;
            return juce::Font (typeface).withHeight (40.0f);
        };

        const auto plain = load (info.face, juce::Font::plain);
        EXPECT_EQ (plain.getTypefacePtr()->getName(), info.faceName);

        const auto blank = render (plain, "");
        // Kanji must draw something, and must differ from katakana, or the face lacks Japanese
        // glyphs.
        EXPECT_NE (render (plain, nihongo), blank);
        EXPECT_NE (render (plain, nihongo), render (plain, katakana)) << "no Japanese glyphs";

        if (info.boldFace.isSet())
        {
            const auto bold = load (info.boldFace, juce::Font::bold);
            EXPECT_EQ (bold.getTypefacePtr()->getStyle(), "Bold");
            // Bold must differ from plain for both Japanese and Latin text.
            EXPECT_NE (render (bold, nihongo), render (plain, nihongo));
            EXPECT_NE (render (bold, "Ducking"), render (plain, "Ducking"));
        }
    }
}

TEST (PlatformWebBrowser, AddressValidation)
{
    struct Case
    {
        juce::String address;
        bool allowed;
    };
    // Only http and https with a non-empty host are allowed. The prefix before the a's is 20
    // characters, so 2048 - 20 a's make exactly 2048 characters and pass, while one more is
    // rejected. Non-ASCII letters are allowed, but spaces, tabs, line breaks, non-ASCII spaces and
    // controls, quotes, backslashes, dollar signs and backticks are not; ports must be digits and
    // brackets must close.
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
    // The launcher lambda records each argument list and answers with the flag, so the test sees
    // exactly what would be started.
    platform::LinuxWebBrowser browser (
        [&] (const juce::StringArray& arguments)
        {
            launched.push_back (arguments);
            return launcherSucceeds;
        });

    // A rejected address never reaches the launcher.
    EXPECT_FALSE (browser.openWebPage ("https://example.org/$(touch x)"));
    EXPECT_TRUE (launched.empty());

    // Ampersands and a semicolon are allowed and arrive as one argument after "xdg-open".
    EXPECT_TRUE (browser.openWebPage ("https://example.org/guide?a=1&b=2;c"));
    ASSERT_EQ (launched.size(), 1u);
    EXPECT_EQ (launched[0], juce::StringArray ({ "xdg-open", "https://example.org/guide?a=1&b=2;c" }));

    launcherSucceeds = false;
    // A launcher failure is reported as false.
    EXPECT_FALSE (browser.openWebPage ("https://example.org"));
}

TEST (PlatformWebBrowser, SpawnPassesArgumentsVerbatimWithoutAShell)
{
    // The temporary file's path is used as a fresh folder, so the count below sees only what touch
    // made.
    auto folder = juce::File::createTempFile ("spawn");
    ASSERT_TRUE (folder.createDirectory());
    auto marker = folder.getChildFile ("a;b&c $HOME");

    // If a shell were involved, the metacharacters would split the name.
    ASSERT_TRUE (platform::spawnDetached ({ "touch", marker.getFullPathName() }));
    EXPECT_TRUE (testsupport::waitUntil ("the file the spawned touch makes", [&] { return marker.existsAsFile(); }));
    // Exactly one child proves the name arrived whole.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // Both a program that cannot be found and an empty argument list report failure.
    EXPECT_FALSE (platform::spawnDetached ({ "parlune-no-such-program-anywhere" }));
    EXPECT_FALSE (platform::spawnDetached ({}));
    folder.deleteRecursively();
}

TEST (PlatformTerminationRequest, SignalsBecomeOneCallOnTheMessageThread)
{
    sigset_t maskBefore;
    // The signal mask is saved so the end of the test can check the handler put it back.
    pthread_sigmask (SIG_SETMASK, nullptr, &maskBefore);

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

        // A closed terminal's SIGHUP too; each would end the test process by its default action.
        for (int signal : { SIGTERM, SIGINT, SIGHUP })
        {
            SCOPED_TRACE (signal);
            const int before = requests;
            // Two signals are raised before any pumping; the callback has not run yet, then runs
            // once for both, and the extra pump shows no second call follows.
            std::raise (signal);
            std::raise (signal);
            EXPECT_EQ (requests, before); // nothing runs inside a signal handler
            ASSERT_TRUE (testsupport::pumpUntil ("the call for the two signals", [&] { return requests > before; }));
            testsupport::pump (100);
            EXPECT_EQ (requests, before + 1);
            EXPECT_TRUE (onMessageThread);
        }

        // A program started meanwhile (a file chooser, a settings lookup) still ends on them.
        juce::ChildProcess child;
        // /proc/self/status is read by the child itself, so its SigBlk line shows the mask the
        // child inherited, in hex.
        ASSERT_TRUE (child.start (juce::StringArray { "grep", "^SigBlk:", "/proc/self/status" }));
        const auto blocked = child.readAllProcessOutput().fromFirstOccurrenceOf (":", false, false).trim();
        ASSERT_TRUE (blocked.containsOnly ("0123456789abcdef") && blocked.isNotEmpty()) << blocked;
        const auto mask = (unsigned long long) blocked.getHexValue64();
        // Signal n is bit n - 1 of the mask, so SIGTERM, signal 15, is bit 14.
        for (int signal : { SIGTERM, SIGINT, SIGHUP })
            EXPECT_EQ ((mask >> (signal - 1)) & 1u, 0u) << "signal " << signal << " blocked in " << blocked;
    }

    sigset_t maskAfter;
    pthread_sigmask (SIG_SETMASK, nullptr, &maskAfter);
    // After the handler is destroyed, each signal's place in the mask is as it was before.
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        EXPECT_EQ (sigismember (&maskAfter, signal), sigismember (&maskBefore, signal)) << signal;
}

// Wakes from other threads come as one call on the message thread. Work that wakes itself again
// after every step takes turns with the loop: each step's messages run before the next step, and
// another descriptor that becomes ready meanwhile is read after one step at most, not after all.
TEST (PlatformEventLoopWakeup, WakesBecomeCallsOnTheMessageThreadThatTakeTurnsWithTheLoop)
{
    int calls = 0;
    bool onMessageThread = false;
    platform::EventLoopWakeup single (
        [&]
        {
            ++calls;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        });
    ASSERT_TRUE (single.isInstalled());

    // All 100 wakes are sent and the thread joined before any pumping, and they must come out as
    // one call.
    std::thread waker (
        [&]
        {
            for (int i = 0; i < 100; ++i)
                single.wake();
        });
    waker.join();
    ASSERT_TRUE (testsupport::pumpUntil ("the call for the wakes", [&] { return calls > 0; }));
    testsupport::pump (100);
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (onMessageThread);

    constexpr int steps = 100;
    int stepsDone = 0;
    std::vector<int> messagesAfterStep; // per message, the steps done when it ran
    int stepsWhenOtherRan = -1;
    std::unique_ptr<platform::EventLoopWakeup> work;
    // The lambda captures work by reference and calls it only when run, after the assignment; each
    // step posts a message recording the steps done so far and wakes itself again until 100 steps.
    work = std::make_unique<platform::EventLoopWakeup> (
        [&]
        {
            ++stepsDone;
            juce::MessageManager::callAsync ([&] { messagesAfterStep.push_back (stepsDone); });
            if (stepsDone < steps)
                work->wake();
        });
    // Woken just after work's first wake; it must run after at most one step.
    platform::EventLoopWakeup other ([&] { stepsWhenOtherRan = stepsDone; });

    work->wake();
    other.wake();
    ASSERT_TRUE (testsupport::pumpUntil ("every step", [&] { return messagesAfterStep.size() == (size_t) steps; }));

    std::vector<int> eachBeforeTheNext;
    for (int step = 1; step <= steps; ++step)
        eachBeforeTheNext.push_back (step);
    // The messages must record 1, 2, ... 100 in order, which holds only if each step's message ran
    // before the next step.
    EXPECT_EQ (messagesAfterStep, eachBeforeTheNext);
    EXPECT_GE (stepsWhenOtherRan, 0);
    EXPECT_LE (stepsWhenOtherRan, 1);
}

} // namespace
