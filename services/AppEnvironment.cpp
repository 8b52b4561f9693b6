/*
 * Settles run mode, UI language and UI typeface from a Platform made of a locale, a menu-font
 * source and two folders. The instance is held by a LazySingleton. detectRunMode looks for marker
 * entries in the application folder. chooseUIFont picks a font file below the executable's folder,
 * or else the menu font, once per language and caches the pick in uiFontChoices; createUITypeface
 * and boldUITypefaceLoader both build on that pick.
 */
#include "services/AppEnvironment.h"

#include "services/LazySingleton.h"

#include "platform/FontData.h"

namespace
{
using Singleton = LazySingleton<AppEnvironment>;
}

AppEnvironment::Platform AppEnvironment::systemPlatform()
{
    Platform p;
    p.locale = &platform::systemLocale();
    p.menuFont = &platform::systemMenuFont();
    p.applicationFolder = juce::File::getSpecialLocation (juce::File::currentApplicationFile).getParentDirectory();
    p.executableFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    return p;
}

AppEnvironment::AppEnvironment (Platform p)
    : platform (std::move (p))
{
    jassert (platform.locale != nullptr && platform.menuFont != nullptr);
}

AppEnvironment* AppEnvironment::getInstance() { return Singleton::get(); }

AppEnvironment* AppEnvironment::createInstance (Platform p)
{
    // The lambda runs only when no instance exists, so only then is p moved; otherwise the
    // existing instance is returned with its own platform.
    return Singleton::get ([&p] { return new AppEnvironment (std::move (p)); });
}

void AppEnvironment::deleteInstance() { Singleton::reset(); }

void AppEnvironment::detectRunMode()
{
    // Reset first, so a repeated call reflects the markers present now.
    runMode = RunMode::normal;

    // Any entry of that name counts, a folder too; contents are never read.
    if (platform.applicationFolder.getChildFile ("Mclient._st").exists())
        runMode = RunMode::client;

    // Checked after the client marker, so develop wins when both markers exist.
    if (platform.applicationFolder.getChildFile ("Mdev._st").exists())
        runMode = RunMode::develop;
}

juce::String AppEnvironment::getUILanguage() const
{
    auto language = platform.locale->getUserLocale().language;

    // Example: a locale language of "ja" returns "ja", while "fr" is not listed and falls back to
    // "en".
    for (auto* code : availableLanguages)
        if (language == code)
            return code;

    return availableLanguages[0];
}

juce::Typeface::Ptr AppEnvironment::findUIFontFile() const
{
    juce::Typeface::Ptr candidate;

    // Searches subfolders too, following symbolic links but not into cycles.
    auto files = platform.executableFolder.findChildFiles (juce::File::findFiles, true, "*.otf,*.ttf",
                                                           juce::File::FollowSymlinks::noCycles);

    for (auto& file : files)
    {
        // getUILanguage only returns listed codes, and all of them are keys of languageFontFiles,
        // so at() finds each one. Every loadable match replaces the one before it, so the last
        // loadable file in search order is used.
        if (file.getFileName() != languageFontFiles.at (getUILanguage()) || ! file.existsAsFile())
            continue;

        // A damaged file under the expected name must not take the start-up down: it loads as
        // nothing and an earlier match stays.
        if (auto typeface = platform::loadFontFace (file, 0))
            candidate = typeface;
    }

    return candidate;
}

const AppEnvironment::UIFontChoice& AppEnvironment::chooseUIFont() const
{
    const auto language = getUILanguage();
    // Served from the cache after the first search for this language.
    if (auto known = uiFontChoices.find (language); known != uiFontChoices.end())
        return known->second;

    UIFontChoice choice;
    choice.fileBesideExecutable = findUIFontFile();
    // The menu font is asked for only when no file was found; otherwise menu keeps its default
    // values.
    if (choice.fileBesideExecutable == nullptr)
        choice.menu = platform.menuFont->getMenuFont (language);

    // References into a std::map stay valid when later languages are added, so callers may keep
    // this one.
    return uiFontChoices.emplace (language, std::move (choice)).first->second;
}

juce::Font AppEnvironment::createUITypeface() const
{
    const auto& choice = chooseUIFont();
    if (choice.fileBesideExecutable != nullptr)
        return juce::Font (choice.fileBesideExecutable);

    const auto& menu = choice.menu;

    // A menu face given by file is loaded at height 24; if loading fails, the code falls back to
    // the face name below.
    if (menu.face.isSet())
        if (auto typeface = platform::loadFontFace (menu.face.file, menu.face.index))
            return juce::Font (typeface).withHeight (24.0f);

    int style = juce::Font::plain;
    if (menu.bold)
        style |= juce::Font::bold;
    if (menu.italic)
        style |= juce::Font::italic;
    if (menu.underlined)
        style |= juce::Font::underlined;

    // Example: a bold italic menu font becomes a 24-point font of that name with both style flags
    // set.
    return juce::Font (menu.faceName, 24.0f, style);
}

juce::Typeface::Ptr AppEnvironment::createBoldUITypeface() const { return boldUITypefaceLoader()(); }

std::function<juce::Typeface::Ptr()> AppEnvironment::boldUITypefaceLoader() const
{
    const auto& choice = chooseUIFont();
    const auto& menu = choice.menu;

    // A null loader means the plain face serves as bold: the file beside the executable has a
    // single weight, and a menu face given by file with no bold file has no bold of its own.
    if (choice.fileBesideExecutable != nullptr || (! menu.boldFace.isSet() && menu.face.isSet()))
        return [] { return juce::Typeface::Ptr(); };

    if (menu.boldFace.isSet())
        return [face = menu.boldFace] { return platform::loadFontFace (face.file, face.index); };

    // Each loader captures its data by value, so it stays usable after the environment is gone.
    return [name = menu.faceName] { return juce::Font (name, 24.0f, juce::Font::bold).getTypefacePtr(); };
}
