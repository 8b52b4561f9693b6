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
    return Singleton::get ([&p] { return new AppEnvironment (std::move (p)); });
}

void AppEnvironment::deleteInstance() { Singleton::reset(); }

void AppEnvironment::detectRunMode()
{
    runMode = RunMode::normal;

    // Any entry of that name counts, a folder too; contents are never read.
    if (platform.applicationFolder.getChildFile ("Mclient._st").exists())
        runMode = RunMode::client;

    if (platform.applicationFolder.getChildFile ("Mdev._st").exists())
        runMode = RunMode::develop;
}

juce::String AppEnvironment::getUILanguage() const
{
    auto language = platform.locale->getUserLocale().language;

    for (auto* code : availableLanguages)
        if (language == code)
            return code;

    return availableLanguages[0];
}

std::optional<juce::Font> AppEnvironment::findUIFontFile() const
{
    std::optional<juce::Font> candidate;

    auto files = platform.executableFolder.findChildFiles (juce::File::findFiles, true, "*.otf,*.ttf",
                                                           juce::File::FollowSymlinks::noCycles);

    for (auto& file : files)
    {
        if (file.getFileName() != languageFontFiles.at (getUILanguage()) || ! file.existsAsFile())
            continue;

        juce::MemoryBlock data;
        if (! file.loadFileAsData (data) || (juce::int64) data.getSize() != file.getSize())
            continue;

        // A damaged file under the expected name must not take the start-up down.
        if (! platform::isLoadableFontData (data.getData(), data.getSize()))
            continue;

        if (auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
            candidate = juce::Font (typeface);
    }

    return candidate;
}

juce::Font AppEnvironment::createUITypeface() const
{
    if (auto candidate = findUIFontFile())
        return *candidate;

    auto menu = platform.menuFont->getMenuFont (getUILanguage());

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

    return juce::Font (menu.faceName, 24.0f, style);
}

juce::Typeface::Ptr AppEnvironment::createBoldUITypeface() const
{
    if (findUIFontFile())
        return nullptr;

    auto menu = platform.menuFont->getMenuFont (getUILanguage());

    if (menu.boldFace.isSet())
        return platform::loadFontFace (menu.boldFace.file, menu.boldFace.index);

    if (menu.face.isSet())
        return nullptr;

    return juce::Font (menu.faceName, 24.0f, juce::Font::bold).getTypefacePtr();
}
