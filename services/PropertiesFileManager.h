#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ambrel
{

// The process-wide store of the settings sections. Each section is one XML element kept
// under its key in the per-user properties file; owners read their sections when they
// start and write them back from Listener::saveProperties just before the file is saved.
// Message thread only, apart from the creation of the instance.
class PropertiesFileManager
{
public:
    // Keys of the settings file, in this order; getSectionName gives the key text.
    enum Section
    {
        BootLog = 0,
        AudioDeviceSetup,
        AudioRoutingSetup,
        AudioRecorderSetup,
        AudioProcessorParameters,
        PupackSelectorSlotForNormal,
        PupackSelectorSlotForDevelop,
        PupackMetaDataForNormal,
        PupackMetaDataForDevelop,
        PupackPathList,
        UpdateSetup,
        OSCSetup
    };

    static constexpr int numSections = 12;

    class Listener
    {
    public:
        virtual ~Listener() = default;

        // Write the current state into the sections with setSection.
        virtual void saveProperties() = 0;
    };

    struct MigrationStep
    {
        juce::String version;
        std::function<void()> action;
    };

    // Answers the version alert: 0 quits, 1 resets the settings.
    using VersionAlert = std::function<int()>;
    using QuitRequest = std::function<void()>;

    PropertiesFileManager();
    ~PropertiesFileManager();

    static PropertiesFileManager* getInstance();
    static void deleteInstance();

    // "Parlune.settings" in the folder "Parlune" of the user's application-data folder.
    static juce::File getDefaultSettingsFile();
    static juce::PropertiesFile::Options getSettingsFileOptions();

    // The version this build writes into the boot log.
    static juce::String getRunningVersion();

    // Makes the properties file for the settings file at path. The framework reads a file as soon
    // as it is made, so whatever it could not read safely is set aside under a backup name first
    // (see loadSettings). A symbolic link is resolved once: saves replace its target, in the
    // target's folder, and the link stays; a link to something that is no regular file is itself
    // set aside.
    std::unique_ptr<juce::PropertiesFile> openPropertiesFile (const juce::File& path);

    void setPropertiesFile (juce::PropertiesFile* file);
    juce::PropertiesFile* getPropertiesFile() const noexcept { return propertiesFile; }

    // The folder of the settings file as the user's configuration names it, links not followed:
    // the package library's folders lie beside it.
    juce::File getSettingsFolder() const;

    // The key of a position 0 to 11, else the empty text.
    static juce::String getSectionName (int position);

    // The store keeps the element; it is valid until the next setSection or clearSections.
    juce::XmlElement* getSection (const juce::String& name) const;
    void setSection (const juce::String& name, std::unique_ptr<juce::XmlElement> element);
    void clearSections();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // The sections from the values the properties file read when it was made: the file is not read
    // again (openPropertiesFile checked it before that).
    void loadSettings();
    // Writes the file only when the check at the next start would read it, and only whole; else the
    // file saved before stays, and one line on standard error (once per cause and run) says why,
    // naming the file.
    void saveSettings();

    // False when the user chose to quit rather than reset settings of a newer version.
    bool confirmSettingsVersion();
    void prepareMigrations();
    void runMigrations();
    std::vector<MigrationStep> getMigrationSteps() const;

    bool isSavingEnabled() const noexcept { return savingEnabled; }
    bool isLoaded() const noexcept { return loaded; }

    // Where this run kept the damaged settings file it set aside; File() when there was none.
    // Backups are numbered ("Parlune.settings.bak", "Parlune.settings.2.bak", ...) and never
    // replace an older one.
    juce::File getBackupFile() const { return backupFile; }
    static juce::File getBackupName (const juce::File& settingsFile, int number);

    // Replace the modal alert, the quit request and the line on standard error (tests answer and
    // read them); null restores them.
    using Report = std::function<void (const juce::String& line)>;
    void setVersionAlert (VersionAlert alert);
    void setQuitRequest (QuitRequest quit);
    void setReport (Report report);

private:
    using SectionTable = std::map<juce::String, std::unique_ptr<juce::XmlElement>>;

    juce::String getStoredVersion (const juce::String& whenNoBootLog) const;
    // Why the sections of these values cannot be read safely; empty when they can.
    juce::String sectionsProblem (const juce::StringPairArray& values) const;
    bool setAside (const juce::File& file, const juce::String& problem);
    void report (const juce::String& line) const;

    juce::PropertiesFile* propertiesFile = nullptr;
    juce::File settingsPath, openedFile; // as named and as opened by openPropertiesFile
    juce::File backupFile;
    SectionTable sections;
    bool savingEnabled = true;
    bool loaded = false;
    std::vector<MigrationStep> pendingSteps;
    juce::StringArray reportedSaveFailures;
    juce::Array<Listener*> listeners;

    VersionAlert versionAlert;
    QuitRequest quitRequest;
    Report reportLine;

    JUCE_DECLARE_NON_COPYABLE (PropertiesFileManager)
};

} // namespace ambrel
