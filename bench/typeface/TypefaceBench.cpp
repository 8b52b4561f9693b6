// Start-up cost of the UI typeface, each kind of face in a fresh process (this program runs
// itself once per kind): the time to list the installed faces, to load the plain and bold faces
// and to build the look-and-feel, and the resident memory (anonymous and file-backed) before
// loading, after it, and after every English and Japanese text of the translation tables was
// drawn in plain and bold at three sizes.
//
//   typeface_bench                      all kinds: noto, ipa, default
//   typeface_bench --kind K [--runs N]  one kind, N look-and-feels built one after the other (5)

#include "platform/FontData.h"
#include "platform/Locale.h"
#include "platform/MenuFont.h"
#include "services/AppEnvironment.h"
#include "services/LocalisationManager.h"
#include "ui/LookAndFeel_Zephyne.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{
using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

struct Resident
{
    double anonymousMB = 0, fileMB = 0;
};

Resident resident()
{
    Resident r;
    std::ifstream status ("/proc/self/status");
    std::string key;
    double kilobytes = 0;
    std::string unit;
    while (status >> key)
    {
        if (key == "RssAnon:" && status >> kilobytes >> unit)
            r.anonymousMB = kilobytes / 1024.0;
        else if (key == "RssFile:" && status >> kilobytes >> unit)
            r.fileMB = kilobytes / 1024.0;
    }
    return r;
}

juce::String describe (const Resident& r)
{
    return juce::String (r.anonymousMB, 1) + " + " + juce::String (r.fileMB, 1) + " file";
}

// The installed faces, narrowed to what a machine with only some fonts would list.
std::vector<platform::InstalledFace> listedFor (const juce::String& kind)
{
    std::vector<platform::InstalledFace> kept;
    for (auto& face : platform::LinuxMenuFont::listInstalledFaces())
        if (kind == "noto" || (kind == "ipa" && face.family.startsWith ("IPA")))
            kept.push_back (face);
    return kept;
}

int runKind (const juce::String& kind, int runs)
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::TemporaryFile fontless;
    fontless.getFile().createDirectory();

    const auto before = resident();

    auto start = Clock::now();
    const auto faces = listedFor (kind);
    const double listing = millisecondsSince (start);

    platform::LinuxMenuFont menuFont ([&faces] { return faces; });
    AppEnvironment::createInstance ({ &platform::systemLocale(), &menuFont, {}, fontless.getFile() });

    double firstBuild = 0, laterBuilds = 0;
    std::unique_ptr<ambrel::LookAndFeel_Zephyne> lookAndFeel;
    for (int run = 0; run < runs; ++run)
    {
        lookAndFeel.reset();
        start = Clock::now();
        lookAndFeel = std::make_unique<ambrel::LookAndFeel_Zephyne>();
        (run == 0 ? firstBuild : laterBuilds) += millisecondsSince (start);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    const auto loaded = resident();

    start = Clock::now();
    juce::Image image (juce::Image::ARGB, 1600, 60, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    int texts = 0;
    for (auto* table : LocalisationManager::getInstance()->getTranslations())
    {
        if (table->getCountryCodes().contains ("zh"))
            continue;
        for (auto& text : table->getMappings().getAllValues())
            for (float height : { 16.0f, 24.0f, 40.0f })
                for (int style : { juce::Font::plain, juce::Font::bold })
                {
                    g.setFont (juce::Font (height, style));
                    g.drawSingleLineText (text, 0, 45);
                    ++texts;
                }
    }
    const double drawing = millisecondsSince (start);
    const auto drawn = resident();

    const auto face = lookAndFeel->getTypefaceForFont (juce::Font());
    const auto bold = lookAndFeel->getTypefaceForFont (juce::Font (16.0f, juce::Font::bold));
    std::printf ("%-8s %-22s %-22s list %6.1f ms  look-and-feel %7.1f ms (later %6.1f ms)  draw %d texts %7.1f ms\n",
                 kind.toRawUTF8(), (face->getName() + "/" + face->getStyle()).toRawUTF8(),
                 (bold->getName() + "/" + bold->getStyle()).toRawUTF8(), listing, firstBuild,
                 runs > 1 ? laterBuilds / (runs - 1) : 0.0, texts, drawing);
    std::printf ("         resident MB (anonymous + file): start %s, faces loaded %s, texts drawn %s\n",
                 describe (before).toRawUTF8(), describe (loaded).toRawUTF8(), describe (drawn).toRawUTF8());

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel.reset();
    AppEnvironment::deleteInstance();
    LocalisationManager::deleteInstance();
    return 0;
}
}

int main (int argc, char** argv)
{
    juce::StringArray args (argv + 1, argc - 1);
    const auto runs = juce::jmax (1, args.contains ("--runs") ? args[args.indexOf ("--runs") + 1].getIntValue() : 5);

    if (args.contains ("--kind"))
        return runKind (args[args.indexOf ("--kind") + 1], runs);

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    for (const char* kind : { "noto", "ipa", "default" })
    {
        juce::ChildProcess child;
        if (! child.start (juce::StringArray { self, "--kind", kind, "--runs", juce::String (runs) }))
            return 1;
        std::fputs (child.readAllProcessOutput().toRawUTF8(), stdout);
    }
    return 0;
}
