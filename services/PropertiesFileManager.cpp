#include "services/PropertiesFileManager.h"

#include "services/LazySingleton.h"
#include "services/LibraryFolder.h"
#include "services/PupackInfoList.h"
#include "services/SettingsFileCheck.h"
#include "services/SettingsFileWriter.h"
#include "services/VersionStringToNumber.h"

#include "toolkit/FileData.h"

#include "ParluneConfig.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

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

// Links followed from one to the next, at most as many as the system itself follows.
constexpr int maximumLinks = 40;
constexpr int maximumBackups = 1000;

juce::File resolveLinks (const juce::File& path)
{
    auto file = path;

    for (int hops = 0; file.isSymbolicLink(); ++hops)
    {
        if (hops == maximumLinks)
            return path; // a loop: the link itself is judged, and set aside
        file = file.getLinkedTarget();
    }

    return file;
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

std::unique_ptr<juce::PropertiesFile> PropertiesFileManager::openPropertiesFile (const juce::File& path)
{
    auto file = resolveLinks (path);
    const auto checked = SettingsFileCheck::check (file);

    if (checked.isUnusable())
    {
        // What a link leads to is set aside only when it is a settings file, damaged; a link to a
        // device or a folder goes itself, and its target is never touched.
        if (checked.verdict == SettingsFileCheck::Verdict::notAFile)
            file = path;

        if (! setAside (file, checked.problem))
        {
            // Nothing is saved this run; the framework gets a name where nothing is to read.
            file = file.getSiblingFile (file.getFileName() + ".unread").getNonexistentSibling (false);
        }
    }

    auto options = getSettingsFileOptions();
    options.doNotSave = ! savingEnabled;
    auto opened = std::make_unique<juce::PropertiesFile> (file, options);
    settingsPath = path;
    openedFile = file;
    return opened;
}

void PropertiesFileManager::setPropertiesFile (juce::PropertiesFile* file)
{
    propertiesFile = file;

    if (file == nullptr || file->getFile() != openedFile)
        settingsPath = openedFile = juce::File();
}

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

    // The values the properties file read when it was made; the file was checked before that
    // (openPropertiesFile), and is neither checked nor read again.
    juce::String problem;

    if (! propertiesFile->isValidFile())
        problem = "it cannot be read";

    // The sections are XML as well.
    if (problem.isEmpty())
        problem = sectionsProblem (propertiesFile->getAllProperties());

    if (problem.isNotEmpty())
    {
        if (const auto file = propertiesFile->getFile(); file.exists())
            setAside (file, problem);

        // Defaults for everything; nothing of the damaged file is written back. The values go
        // without a change notice, which would start the framework's own delayed save.
        propertiesFile->getAllProperties().clear();
        clearSections();
    }
    else
    {
        // A section that is no plain XML is left empty, as one the parser refuses would be.
        for (auto& entry : sections)
        {
            const auto text = propertiesFile->getValue (entry.first);
            const bool parsable = text.isNotEmpty() && SettingsFileCheck::measure (text).plain;
            entry.second = parsable ? juce::parseXML (text) : nullptr;
        }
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

    // Written here rather than by the framework, which would write what the next start refuses and
    // put a file cut short by a full disk in place of the previous one. Its own delayed save, and
    // the save when the file object goes, then find nothing to do, whatever came of this one.
    const auto file = propertiesFile->getFile();
    if (file == juce::File())
        return;

    const auto& values = propertiesFile->getAllProperties();
    auto outcome = SettingsFileWriter::Outcome { false, sectionsProblem (values) };
    if (outcome.problem.isEmpty())
        outcome = SettingsFileWriter::write (file, values);
    else
        outcome.problem = "they would not be read at the next start (" + outcome.problem + ")"
                          + (file.existsAsFile() ? "; the file saved before is kept" : "");
    propertiesFile->setNeedsToBeSaved (false);

    if (! outcome.written)
    {
        // Once per cause: the same failure comes back at every save moment of the run.
        const auto line = "Parlune: the settings are not saved in \"" + file.getFullPathName()
                          + "\": " + outcome.problem + ".";
        if (! reportedSaveFailures.contains (line))
        {
            reportedSaveFailures.add (line);
            report (line);
        }
    }
}

juce::String PropertiesFileManager::sectionsProblem (const juce::StringPairArray& values) const
{
    // Each section is measured before it is parsed. One nested deeper than settings ever are
    // makes the whole file suspect.
    for (const auto& entry : sections)
        if (SettingsFileCheck::isTooDeep (SettingsFileCheck::measure (values[entry.first])))
            return "its section \"" + entry.first + "\" is nested too deeply";

    return {};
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
    if (settingsPath != juce::File())
        return settingsPath.getParentDirectory();

    const auto file = propertiesFile != nullptr ? propertiesFile->getFile() : getDefaultSettingsFile();
    return file.getParentDirectory();
}

std::vector<PropertiesFileManager::MigrationStep> PropertiesFileManager::getMigrationSteps() const
{
    const auto settingsFolder = getSettingsFolder();

    return { { "1.1.0", [settingsFolder]
               {
                   // The built-in packages are written out again when the library starts. Only a
                   // real folder of the program's own is emptied, and linked folders inside it are
                   // not entered.
                   const auto bundleData = bundleDataFolder (settingsFolder);
                   if (bundleData == juce::File())
                       return;

                   for (const auto& file : PupackInfoList::findPackageFiles (bundleData))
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
