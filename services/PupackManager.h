#pragma once

#include "services/PropertiesFileManager.h"
#include "services/PupackInfoList.h"

#include "resources/EmbeddedResources.h"
#include "services/AppEnvironment.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

class Pupack;

namespace ambrel
{

class PupackAlertPresenter;
class PupackSelectorViewModel;
class VoiceModelOutput;

// The voice-model packages the user can choose from: the built-in ones written out into
// "BundleData", copies installed into "AppendData" (normal run mode), and packages referenced
// in place (client and develop run modes). Message thread only.
class PupackManager : public PropertiesFileManager::Listener
{
public:
    // What the library takes from the rest of the application; tests supply their own.
    struct Environment
    {
        RunMode runMode = RunMode::normal;
        juce::String language = "en";
        ResourceTable resources;
        PropertiesFileManager* store = nullptr;
        PupackAlertPresenter* alerts = nullptr; // null: the modal alert window

        // Writes a package's copy to a path, answering a PupackError code; tests put a failing
        // disk in its place. Null: the package's own copy.
        std::function<int (Pupack&, const juce::File&)> saveCopy;
    };

    static Environment applicationEnvironment();

    PupackManager (juce::PropertiesFile* userProperties, VoiceModelOutput* audioService,
                   Environment environment = applicationEnvironment());
    ~PupackManager() override;

    int getNumPupackInfos() const noexcept { return infos.getCount(); }
    PupackInfo* getPupackInfo (int position) const { return infos.get (position); }
    PupackInfo* findPupackInfo (const juce::String& identifier) const { return infos.findByIdentifier (identifier); }
    const PupackInfoList& getPupackInfoList() const noexcept { return infos; }

    PupackSelectorViewModel* getPupackSelectorViewModel() const noexcept { return viewModel.get(); }
    VoiceModelOutput* getAudioService() const noexcept { return audioService; }
    PropertiesFileManager& getPropertiesStore() const noexcept { return *store; }
    RunMode getRunMode() const noexcept { return runMode; }
    const juce::String& getLanguage() const noexcept { return language; }

    bool install (const juce::String& filePath);

    // True for a regular file (links followed). A folder, a FIFO, a device or nothing at all
    // gets the cannot-install alert and false: there is no package to read there.
    bool isInstallableFile (const juce::String& filePath) const;

    void uninstall (const PupackInfo* record);

    juce::Image getPupackImage (Pupack* package, int width, int height) const;

    void saveProperties() override;

    juce::File getAppendDataFolder() const;
    juce::File getBundleDataFolder() const;

    juce::StringArray getBundledPupackNames() const;
    // True when it wrote to the folder.
    bool extractBundledPupacks();

    // True when the list already holds this identity at the same or a newer version.
    static bool isInstallBlocked (const Pupack& package, const PupackInfoList& list);

private:
    juce::File getLibraryFolder() const;
    bool isInsideLibraryFolders (const juce::File& file) const;
    bool removeReplacedFile (const PupackInfo* older, const juce::File& keep) const;
    bool writeCopy (Pupack& package, const juce::File& destination, const PupackInfo* older) const;
    bool copyIntoAppendData (Pupack& package, const juce::File& source, const PupackInfo* older,
                             juce::File& copy) const;
    void showInstallFailure (const juce::String& message) const;

    juce::PropertiesFile* userProperties = nullptr;
    VoiceModelOutput* audioService = nullptr;
    PropertiesFileManager* store = nullptr;
    RunMode runMode = RunMode::normal;
    juce::String language;
    ResourceTable resources;
    PupackAlertPresenter* alerts = nullptr;
    std::unique_ptr<PupackAlertPresenter> defaultAlerts;
    std::function<int (Pupack&, const juce::File&)> saveCopy;

    PupackInfoList infos;
    std::unique_ptr<PupackSelectorViewModel> viewModel;

    JUCE_DECLARE_NON_COPYABLE (PupackManager)
};

} // namespace ambrel
