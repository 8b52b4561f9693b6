/*
 * PackageFixture describes a package, and makePackage writes its files into a throwaway folder and
 * runs ppc-tool to pack them. BundledPackages keeps such packed files in memory and serves them
 * through a ResourceTable whose lookup falls back to the embedded resources. Launch loads the
 * settings file in HOME into a PropertiesFileManager, and start() builds a PupackManager on that
 * store, the recording alerts, the bundled table and either a given output or the RecordingOutput.
 * Tests then read RecordingOutput::calls and RecordingAlerts in order to see what the selection
 * did.
 */
#pragma once
// Shared fixtures for the package library and selection tests: a private HOME, packages
// packed by ppc-tool, a recording audio output and alert presenter, and one application run
// against the settings file.

#include "services/PropertiesFileManager.h"
#include "services/PupackAlertPresenter.h"
#include "services/PupackManager.h"
#include "services/PupackSelectorViewModel.h"
#include "services/VoiceModelOutput.h"

#include "tests/support/ScopedHome.h"

#include "package/Pupack.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Readable failure output for lists of texts.
namespace juce
{
// Google Test finds this overload by argument-dependent lookup in namespace juce, so {"a","b"}
// prints as [a|b].
inline void PrintTo (const StringArray& array, std::ostream* os) { *os << "[" << array.joinIntoString ("|") << "]"; }
} // namespace juce

namespace testsupport
{

// Every field ends up in the package's model.json; extraEntries are written as files beside it.
struct PackageFixture
{
    juce::String target;
    juce::String narrator;
    double version = 1.0;
    bool withImages = false;
    std::map<juce::String, juce::MemoryBlock> extraEntries {}; // more files by name, such as images
};

// Writes a package description (and two preview images when asked, and the extra entries) and
// packs it with ppc-tool.
inline juce::File makePackage (const juce::File& destination, const PackageFixture& fixture)
{
    const auto work = temporaryFolder ("parlune-package-src");

    juce::DynamicObject::Ptr description = new juce::DynamicObject();
    description->setProperty ("version", fixture.version);
    description->setProperty ("formatVersion", 3);
    description->setProperty ("title", fixture.target + " / " + fixture.narrator);
    description->setProperty ("target", fixture.target);
    description->setProperty ("narrator", fixture.narrator);
    // Identifiers are the names lowercased without spaces, so a target "Big Voice" becomes
    // "bigvoice".
    description->setProperty ("targetIdentifier", fixture.target.toLowerCase().removeCharacters (" "));
    description->setProperty ("narratorIdentifier", fixture.narrator.toLowerCase().removeCharacters (" "));
    description->setProperty ("description", "test package");
    work.getChildFile ("model.json")
        .replaceWithText (juce::JSON::toString (juce::var (description.get())), false, false, "\n");

    if (fixture.withImages)
    {
        // The pixel size tells which entry was chosen.
        for (const auto& [name, pixels] : { std::pair { "img256.png", 4 }, std::pair { "img512.png", 8 } })
        {
            // The images are 4 and 8 pixels square and fully transparent.
            juce::Image image (juce::Image::ARGB, pixels, pixels, true);
            juce::MemoryOutputStream png;
            juce::PNGImageFormat().writeImageToStream (image, png);
            work.getChildFile (name).replaceWithData (png.getData(), png.getDataSize());
        }
    }

    // Written after the images, so an extra entry named img256.png or img512.png replaces the
    // generated one.
    for (const auto& [name, bytes] : fixture.extraEntries)
        work.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());

    // The parent folder is made first so that ppc-tool can write the packed file there.
    destination.getParentDirectory().createDirectory();
    juce::ChildProcess tool;
    const juce::StringArray command { PARLUNE_BINARY_DIR "/tools/ppc-tool", "pack", work.getFullPathName(),
                                      destination.getFullPathName() };
    const bool started = tool.start (command);
    // When the tool cannot start, this message is what the failure reports as its output.
    const auto output = started ? tool.readAllProcessOutput() : juce::String ("cannot start ppc-tool");
    work.deleteRecursively();

    // A non-fatal failure: the path is still returned, and the test goes on.
    if (! started || tool.getExitCode() != 0 || ! destination.existsAsFile())
        ADD_FAILURE() << "packing " << destination.getFullPathName() << " failed: " << output;

    return destination;
}

// The audio service as the selection sees it: every call in order.
class RecordingOutput : public ambrel::VoiceModelOutput
{
public:
    // The hook runs before the call is recorded, so it sees calls without this one; a null package
    // records "pupack none" and clears lastPath, and the result is always true.
    bool setPupack (Pupack* package) override
    {
        if (onSetPupack)
            onSetPupack (package);

        calls.add (package != nullptr ? "pupack " + juce::String (package->getIdentifier())
                                      : juce::String ("pupack none"));
        lastPath = package != nullptr ? juce::String (package->getPrivate()->getPath()) : juce::String();
        return true;
    }

    void setOffsetDecibel (float decibels) override { calls.add ("offset " + juce::String (decibels)); }
    void setCoefficientGV (float coefficient) override { calls.add ("gv " + juce::String (coefficient)); }

    bool setLarynthBypassed (bool bypassed) override
    {
        calls.add (bypassed ? "bypass on" : "bypass off");
        // Reports the requested state back as the outcome.
        return bypassed;
    }

    juce::StringArray calls;
    juce::String lastPath;
    std::function<void (Pupack*)> onSetPupack;
};

class RecordingAlerts : public ambrel::PupackAlertPresenter
{
public:
    // The third argument is ignored.
    void showWarning (const juce::String& title, const juce::String& message, const juce::String&) override
    {
        titles.add (title);
        messages.add (message);
    }

    juce::StringArray titles;
    juce::StringArray messages;
};

// A set of packages standing in for the embedded ones, laid out like the resource table.
class BundledPackages
{
public:
    // The package is packed into its own folder, read into memory and the folder deleted; its
    // resource name is the file name with dots as underscores and dashes removed, so
    // "my-voice.ppk" becomes "myvoice_ppk".
    void add (const juce::String& fileName, const PackageFixture& fixture)
    {
        const auto folder = temporaryFolder ("parlune-bundled");
        const auto file = makePackage (folder.getChildFile (fileName), fixture);
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        folder.deleteRecursively();

        entries.push_back ({ fileName.toStdString(),
                             fileName.replaceCharacter ('.', '_').removeCharacters ("-").toStdString(),
                             std::make_shared<juce::MemoryBlock> (std::move (bytes)) });
        // Growing entries can move the strings, so every c_str pointer is taken again after each
        // add.
        rebuildTable();
    }

    // The name arrays point into this object, so the table is valid only until this object ends or
    // add is called again; the lookup holds its own copy of the entries.
    ResourceTable table() const
    {
        ResourceTable t;
        t.fileNames = fileNames.data();
        t.resourceNames = resourceNames.data();
        t.count = (int) entries.size();
        auto copy = entries;
        t.getNamedResource = [copy] (const char* name, int& size) -> const char*
        {
            for (const auto& entry : copy)
                if (entry.resourceName == name)
                {
                    size = (int) entry.bytes->getSize();
                    return static_cast<const char*> (entry.bytes->getData());
                }

            // Everything else, such as the placeholder image, from the real table.
            return embeddedResources().getNamedResource (name, size);
        };
        return t;
    }

    size_t size() const { return entries.size(); }

private:
    struct Entry
    {
        std::string fileName;
        std::string resourceName;
        std::shared_ptr<juce::MemoryBlock> bytes;
    };

    // Keeps both pointer arrays parallel to entries, index by index.
    void rebuildTable()
    {
        fileNames.clear();
        resourceNames.clear();

        for (const auto& entry : entries)
        {
            fileNames.push_back (entry.fileName.c_str());
            resourceNames.push_back (entry.resourceName.c_str());
        }
    }

    std::vector<Entry> entries;
    std::vector<const char*> fileNames;
    std::vector<const char*> resourceNames;
};

// One run of the application against the settings file in HOME.
class Launch
{
public:
    // The settings file and its options come from PropertiesFileManager, and the store is loaded
    // from it before any manager exists.
    explicit Launch (RunMode mode, const BundledPackages* bundled = nullptr)
        : file (ambrel::PropertiesFileManager::getDefaultSettingsFile(),
                ambrel::PropertiesFileManager::getSettingsFileOptions())
        , runMode (mode)
        , bundledPackages (bundled)
    {
        store.setPropertiesFile (&file);
        store.loadSettings();
    }

    ~Launch()
    {
        // The manager goes first, so the store is saved only after it has ended.
        library.reset();
        store.saveSettings();
    }

    // The selection's choices go to the given audio service, else to the recording one.
    ambrel::PupackManager& start (ambrel::VoiceModelOutput* audioService = nullptr)
    {
        ambrel::PupackManager::Environment environment;
        environment.runMode = runMode;
        environment.language = "en";
        environment.store = &store;
        environment.alerts = &alerts;
        environment.saveCopy = saveCopy;

        // Without built-in packages of its own the run still reaches the embedded images.
        static const BundledPackages none;
        environment.resources = (bundledPackages != nullptr ? bundledPackages : &none)->table();

        // Calling start again replaces the previous manager.
        library = std::make_unique<ambrel::PupackManager> (&file, audioService != nullptr ? audioService : &output,
                                                           environment);
        return *library;
    }

    // Needs start() to have run; library is null before that.
    ambrel::PupackSelectorViewModel& selector() { return *library->getPupackSelectorViewModel(); }

    // Both folders sit next to the settings file.
    juce::File appendData() const { return file.getFile().getSiblingFile ("AppendData"); }
    juce::File bundleData() const { return file.getFile().getSiblingFile ("BundleData"); }

    juce::PropertiesFile file;
    ambrel::PropertiesFileManager store;
    RecordingOutput output;
    RecordingAlerts alerts;
    std::function<int (Pupack&, const juce::File&)> saveCopy; // null: the package's own copy
    std::unique_ptr<ambrel::PupackManager> library;

private:
    RunMode runMode;
    const BundledPackages* bundledPackages;
};

// Searches subfolders too and keeps only file names, so equal names in different folders appear
// twice; the sort is case-sensitive.
inline juce::StringArray fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        names.add (f.getFileName());

    names.sort (false);
    return names;
}

inline const char* modeName (RunMode mode)
{
    // Any mode other than normal and client is named "develop".
    return mode == RunMode::normal ? "normal" : mode == RunMode::client ? "client" : "develop";
}

} // namespace testsupport
