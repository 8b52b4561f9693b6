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

    void setPropertiesFile (juce::PropertiesFile* file);
    juce::PropertiesFile* getPropertiesFile() const noexcept { return propertiesFile; }

    // The key of a position 0 to 11, else the empty text.
    static juce::String getSectionName (int position);

    // The store keeps the element; it is valid until the next setSection or clearSections.
    juce::XmlElement* getSection (const juce::String& name) const;
    void setSection (const juce::String& name, std::unique_ptr<juce::XmlElement> element);
    void clearSections();

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void loadSettings();
    void saveSettings();

    // False when the user chose to quit rather than reset settings of a newer version.
    bool confirmSettingsVersion();
    void prepareMigrations();
    void runMigrations();
    std::vector<MigrationStep> getMigrationSteps() const;

    bool isSavingEnabled() const noexcept { return savingEnabled; }
    bool isLoaded() const noexcept { return loaded; }

    // Where an unreadable settings file is kept before anything overwrites it.
    juce::File getBackupFile() const;

    // Replace the modal alert and the quit request (tests answer them); null restores them.
    void setVersionAlert (VersionAlert alert);
    void setQuitRequest (QuitRequest quit);

private:
    using SectionTable = std::map<juce::String, std::unique_ptr<juce::XmlElement>>;

    juce::String getStoredVersion (const juce::String& whenNoBootLog) const;
    juce::File getSettingsFolder() const;
    void keepUnreadableFile();

    juce::PropertiesFile* propertiesFile = nullptr;
    SectionTable sections;
    bool savingEnabled = true;
    bool loaded = false;
    std::vector<MigrationStep> pendingSteps;
    juce::Array<Listener*> listeners;

    VersionAlert versionAlert;
    QuitRequest quitRequest;

    JUCE_DECLARE_NON_COPYABLE (PropertiesFileManager)
};

} // namespace ambrel
