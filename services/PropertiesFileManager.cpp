#include "services/PropertiesFileManager.h"

#include "services/LazySingleton.h"
#include "services/VersionStringToNumber.h"

#include "toolkit/FileData.h"

#include "ParluneConfig.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ambrel
{

namespace
{
const char* const sectionNames[PropertiesFileManager::numSections] = { "BootLog",
                                                                       "AudioDeviceSetup",
                                                                       "AudioRoutingSetup",
                                                                       "AudioRecorderSetup",
                                                                       "AudioProcessorParameters",
                                                                       "PupackSelectorSlotForNormal",
                                                                       "PupackSelectorSlotForDevelop",
                                                                       "PupackMetaDataForNormal",
                                                                       "PupackMetaDataForDevelop",
                                                                       "PupackPathList",
                                                                       "UpdateSetup",
                                                                       "OSCSetup" };

// The version assumed for settings that carry no boot log at all.
const char* const versionWithoutBootLog = "1.0.0";

constexpr int maximumBackups = 1000;

// Reads the key/value records the framework writes: a count, then pairs of
// null-terminated UTF-8 texts. False when the data ends before the last record.
bool holdsEveryRecord (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const char*> (data.getData());
    const size_t size = data.getSize();

    if (size < 4)
        return false;

    const int count = (int) juce::ByteOrder::littleEndianInt (bytes);

    if (count < 0)
        return false;

    // Every text takes at least its terminating NUL, so a count beyond what the data can hold is
    // found without walking it (and twice the count never overflows).
    size_t position = 4;
    if ((size - position) / 2 < (size_t) count)
        return false;

    for (size_t text = 0; text < 2 * (size_t) count; ++text)
    {
        const void* end = std::memchr (bytes + position, 0, size - position);

        if (end == nullptr)
            return false;

        position = (size_t) (static_cast<const char*> (end) - bytes) + 1;
    }

    return true;
}

// The framework accepts a binary settings file as soon as its tag matches, whatever
// follows, so a damaged or cut-off file would load partly and be overwritten by the
// next save. This checks the whole content.
bool binaryContentIsComplete (const juce::File& file)
{
    juce::MemoryBlock content;

    if (! file.loadFileAsData (content) || content.getSize() < 4)
        return true; // not a binary file; the framework has judged it already

    const auto tag = juce::ByteOrder::littleEndianInt (content.getData());
    const auto compressedTag = juce::ByteOrder::makeInt ('C', 'P', 'R', 'P');
    const auto plainTag = juce::ByteOrder::makeInt ('P', 'R', 'O', 'P');

    juce::MemoryBlock records;

    if (tag == compressedTag)
    {
        juce::MemoryInputStream compressed (content.begin() + 4, content.getSize() - 4, false);
        juce::GZIPDecompressorInputStream inflater (compressed);
        inflater.readIntoMemoryBlock (records);
    }
    else if (tag == plainTag)
    {
        records.append (content.begin() + 4, content.getSize() - 4);
    }
    else
    {
        return true;
    }

    return holdsEveryRecord (records);
}
}

PropertiesFileManager::PropertiesFileManager()
{
    for (auto* name : sectionNames)
        sections.emplace (juce::String (name), nullptr);
}

PropertiesFileManager::~PropertiesFileManager() = default;

PropertiesFileManager* PropertiesFileManager::getInstance() { return LazySingleton<PropertiesFileManager>::get(); }

void PropertiesFileManager::deleteInstance() { LazySingleton<PropertiesFileManager>::reset(); }

juce::File PropertiesFileManager::getDefaultSettingsFile()
{
    // Built explicitly: the framework's default on Linux is a dot-folder in the home folder.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Parlune")
        .getChildFile ("Parlune.settings");
}

juce::PropertiesFile::Options PropertiesFileManager::getSettingsFileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Parlune";
    options.filenameSuffix = ".settings";
    options.folderName = "Parlune";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsCompressedBinary;
    options.processLock = nullptr;
    return options;
}

juce::String PropertiesFileManager::getRunningVersion() { return PARLUNE_VERSION_STRING; }

void PropertiesFileManager::setPropertiesFile (juce::PropertiesFile* file) { propertiesFile = file; }

juce::String PropertiesFileManager::getSectionName (int position)
{
    if (position < 0 || position >= numSections)
        return {};

    return sectionNames[position];
}

juce::XmlElement* PropertiesFileManager::getSection (const juce::String& name) const
{
    const auto entry = sections.find (name);
    return entry != sections.end() ? entry->second.get() : nullptr;
}

void PropertiesFileManager::setSection (const juce::String& name, std::unique_ptr<juce::XmlElement> element)
{
    const auto entry = sections.find (name);

    // Only the known sections reach the file; an element for any other name is dropped.
    if (entry == sections.end())
    {
        jassertfalse;
        return;
    }

    if (element != nullptr && element.get() == entry->second.get())
    {
        // The caller handed back the stored element itself: keep a copy and let the
        // caller's pointer delete the original, so it is deleted once.
        auto copy = std::make_unique<juce::XmlElement> (*element);
        entry->second.release();
        entry->second = std::move (copy);
        return;
    }

    entry->second = std::move (element);
}

void PropertiesFileManager::clearSections()
{
    for (auto& entry : sections)
        entry.second.reset();
}

void PropertiesFileManager::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void PropertiesFileManager::removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

void PropertiesFileManager::loadSettings()
{
    if (propertiesFile == nullptr)
        return;

    const bool readable = propertiesFile->reload();
    const auto file = propertiesFile->getFile();

    // Defaults for everything; nothing of the damaged file is written back. The values go without
    // a change notice, which would start the framework's own delayed save.
    if (file.existsAsFile() && ! (readable && binaryContentIsComplete (file)))
    {
        setAside (file, "it cannot be read in full");
        propertiesFile->getAllProperties().clear();
    }

    for (auto& entry : sections)
    {
        const auto text = propertiesFile->getValue (entry.first);
        entry.second = text.isEmpty() ? nullptr : juce::parseXML (text);
    }

    loaded = true;
}

bool PropertiesFileManager::setAside (const juce::File& file, const juce::String& problem)
{
    const auto path = file.getFullPathName();

    for (int number = 1; number <= maximumBackups; ++number)
    {
        const auto backup = getBackupName (file, number);
        const int error = orvik::renameWithoutReplacing (path.toRawUTF8(), backup.getFullPathName().toRawUTF8());

        if (error == 0)
        {
            backupFile = backup;
            report ("Parlune: the settings file \"" + path + "\" cannot be used (" + problem + "); it is kept as \""
                    + backup.getFullPathName() + "\" and the default settings apply.");
            return true;
        }

        if (error != EEXIST)
            break;
    }

    // Without a backup the next save would destroy the only copy.
    savingEnabled = false;
    report ("Parlune: the settings file \"" + path + "\" cannot be used (" + problem
            + ") and cannot be set aside; the default settings apply and nothing is saved in this run.");
    return false;
}

juce::File PropertiesFileManager::getBackupName (const juce::File& settingsFile, int number)
{
    const auto name = settingsFile.getFileName();
    return settingsFile.getSiblingFile (number <= 1 ? name + ".bak" : name + "." + juce::String (number) + ".bak");
}

void PropertiesFileManager::report (const juce::String& line) const
{
    if (reportLine != nullptr)
    {
        reportLine (line);
        return;
    }

    std::fputs ((line + "\n").toRawUTF8(), stderr);
    std::fflush (stderr);
}

void PropertiesFileManager::saveSettings()
{
    if (propertiesFile == nullptr || ! savingEnabled || ! loaded)
        return;

    // A listener may unregister itself or another one while saving.
    const auto registered = listeners;

    for (auto* listener : registered)
        if (listeners.contains (listener))
            listener->saveProperties();

    for (const auto& entry : sections)
        propertiesFile->setValue (entry.first, entry.second != nullptr
                                                   ? entry.second->toString (juce::XmlElement::TextFormat())
                                                   : juce::String());

    propertiesFile->save();
}

juce::String PropertiesFileManager::getStoredVersion (const juce::String& whenNoBootLog) const
{
    if (auto* bootLog = getSection (getSectionName (BootLog)))
        return bootLog->getStringAttribute ("ApplicationVersion");

    return whenNoBootLog;
}

bool PropertiesFileManager::confirmSettingsVersion()
{
    if (getSection (getSectionName (BootLog)) == nullptr)
        return true;

    if (versionStringToNumber (getStoredVersion ({})) <= versionStringToNumber (getRunningVersion()))
        return true;

    const int answer = versionAlert != nullptr ? versionAlert()
                                               : []
    {
        juce::AlertWindow alert (TRANS ("MSG_LaunchingOldVersion"), TRANS ("MSG_ConfirmToResetPreferences"),
                                 juce::MessageBoxIconType::QuestionIcon);
        alert.addButton (TRANS ("MSG_QuitParlune"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
        alert.addButton (TRANS ("MSG_ResetAndGo"), 1, juce::KeyPress (juce::KeyPress::returnKey));
        return alert.runModalLoop();
    }();

    if (answer == 1)
    {
        clearSections();
        return true;
    }

    savingEnabled = false;

    if (quitRequest != nullptr)
        quitRequest();
    else
        juce::JUCEApplicationBase::quit();

    return false;
}

juce::File PropertiesFileManager::getSettingsFolder() const
{
    const auto file = propertiesFile != nullptr ? propertiesFile->getFile() : getDefaultSettingsFile();
    return file.getParentDirectory();
}

std::vector<PropertiesFileManager::MigrationStep> PropertiesFileManager::getMigrationSteps() const
{
    const auto bundleData = getSettingsFolder().getChildFile ("BundleData");

    return { { "1.1.0", [bundleData]
               {
                   // The built-in packages are written out again when the library starts.
                   bundleData.createDirectory();

                   // Symbolic links are not followed: only files inside the folder may go.
                   for (const auto& file :
                        bundleData.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
                       if (file.hasFileExtension (".ppc"))
                           file.deleteFile();
               } } };
}

void PropertiesFileManager::prepareMigrations()
{
    auto steps = getMigrationSteps();
    std::stable_sort (steps.begin(), steps.end(),
                      [] (const MigrationStep& a, const MigrationStep& b)
                      { return versionStringToNumber (a.version) < versionStringToNumber (b.version); });

    const auto stored = versionStringToNumber (getStoredVersion (versionWithoutBootLog));
    const auto running = versionStringToNumber (getRunningVersion());

    pendingSteps.clear();

    for (auto& step : steps)
    {
        const auto version = versionStringToNumber (step.version);

        if (stored < version && version <= running)
            pendingSteps.push_back (std::move (step));
    }
}

void PropertiesFileManager::runMigrations()
{
    for (const auto& step : pendingSteps)
        if (step.action != nullptr)
            step.action();
}

void PropertiesFileManager::setVersionAlert (VersionAlert alert) { versionAlert = std::move (alert); }

void PropertiesFileManager::setQuitRequest (QuitRequest quit) { quitRequest = std::move (quit); }

void PropertiesFileManager::setReport (Report report) { reportLine = std::move (report); }

} // namespace ambrel
