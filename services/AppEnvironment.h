#pragma once

#include "platform/Locale.h"
#include "platform/MenuFont.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>

enum class RunMode : int
{
    normal = 0,
    client = 1,
    develop = 2
};

// UI language codes; the first one is the fallback.
inline constexpr const char* availableLanguages[] { "en", "ja", "zh" };

// Font file shipped below the executable's folder for each UI language.
// A code outside the map is a programming error (std::map::at throws).
inline const std::map<juce::String, juce::String> languageFontFiles {
    { "en", "NotoSansCJKjp-Medium.otf" },
    { "ja", "NotoSansCJKjp-Medium.otf" },
    { "zh", "NotoSansCJKsc-Medium.otf" },
};

// Run mode, UI language and UI typeface: settled at start-up, read everywhere afterwards.
class AppEnvironment
{
public:
    // Where the environment looks; tests substitute their own.
    struct Platform
    {
        const platform::Locale* locale = nullptr;
        const platform::MenuFont* menuFont = nullptr;
        juce::File applicationFolder; // holds the run-mode markers
        juce::File executableFolder;  // searched for the UI font files
    };

    static Platform systemPlatform();

    explicit AppEnvironment (Platform platform = systemPlatform());

    // Created on first use from any thread; deleted by the application at shutdown.
    static AppEnvironment* getInstance();
    static void deleteInstance();

    // Creates the instance with the given platform unless one exists (tests of the
    // environment's users); answers the instance in use.
    static AppEnvironment* createInstance (Platform platform);

    void detectRunMode();
    RunMode getRunMode() const noexcept { return runMode; }

    // Tests: the mode as if its marker were found, without placing markers beside a binary
    // that other tests share.
    void overrideRunModeForTesting (RunMode mode) noexcept { runMode = mode; }

    // Asks the locale every time; one of availableLanguages.
    juce::String getUILanguage() const;

    juce::Font createUITypeface() const;

    // The bold face of the UI typeface's family; null when it has none of its own (the font
    // file beside the executable comes in one weight), and the plain face serves.
    juce::Typeface::Ptr createBoldUITypeface() const;

    // Loads that bold face when called, for a face not needed at once; it holds what it needs
    // and outlives the environment.
    std::function<juce::Typeface::Ptr()> boldUITypefaceLoader() const;

private:
    // Where the UI typeface comes from for one language: the language's font file below the
    // executable's folder, or else the menu font. Looked for once per language: the search walks
    // the whole folder and the menu font lists every installed face.
    struct UIFontChoice
    {
        juce::Typeface::Ptr fileBesideExecutable;
        platform::MenuFontInfo menu;
    };

    Platform platform;
    RunMode runMode = RunMode::normal;
    mutable std::map<juce::String, UIFontChoice> uiFontChoices;

    const UIFontChoice& chooseUIFont() const;
    juce::Typeface::Ptr findUIFontFile() const;

    JUCE_DECLARE_NON_COPYABLE (AppEnvironment)
};
