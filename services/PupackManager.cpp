#include "services/PupackManager.h"

#include "services/LibraryFolder.h"
#include "services/PictureImage.h"
#include "services/PupackAlertPresenter.h"
#include "services/PupackSelectorViewModel.h"

#include "engine/LarynthTrialBuild.h"
#include "package/Pupack.h"
#include "platform/StartupTrace.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace ambrel
{

namespace
{
const char* const pathListSection = "PupackPathList";
const char* const placeholderImage = "symbol_image_placeholder_png";

// Preview images larger than this on either side are refused; no panel shows more. No image of
// that size needs more bytes than its pixels (and a little more).
constexpr int largestImageSide = 4096;
constexpr int largestImageBytes = largestImageSide * largestImageSide * 4 + 1024 * 1024;

enum class CopyResult
{
    copied,
    failed,  // nothing written, nothing removed
    blocked, // the older file could not be removed: the new copy was taken back
};

bool opens (const juce::File& file)
{
    return Pupack (file.getFullPathName().toStdString()).getPrivate()->getError() == pupackOk;
}

CopyResult writeCopyReplacing (Pupack& package, const juce::File& destination,
                               const std::function<int (Pupack&, const juce::File&)>& saveCopy,
                               const std::function<bool (const juce::File&)>& removeOlder)
{
    // The new copy is written and read back before anything old goes, so a failed write loses
    // nothing.
    const auto temporary = destination.getParentDirectory().getNonexistentChildFile (".parlune-copy", ".tmp", false);

    if (saveCopy (package, temporary) != pupackOk || ! opens (temporary))
    {
        temporary.deleteFile();
        return CopyResult::failed;
    }

    if (! temporary.replaceFileIn (destination))
    {
        temporary.deleteFile();
        return CopyResult::failed;
    }

    if (! removeOlder (destination))
    {
        destination.deleteFile();
        return CopyResult::blocked;
    }

    return CopyResult::copied;
}
}

PupackManager::Environment PupackManager::applicationEnvironment()
{
    Environment environment;
    auto* app = AppEnvironment::getInstance();
    environment.runMode = app->getRunMode();
    environment.language = app->getUILanguage();
    environment.resources = embeddedResources();
    environment.store = PropertiesFileManager::getInstance();
    return environment;
}

PupackManager::PupackManager (juce::PropertiesFile* properties, VoiceModelOutput* service, Environment environment)
    : userProperties (properties)
    , audioService (service)
    , store (environment.store != nullptr ? environment.store : PropertiesFileManager::getInstance())
    , runMode (environment.runMode)
    , language (environment.language)
    , resources (std::move (environment.resources))
    , alerts (environment.alerts)
    , saveCopy (std::move (environment.saveCopy))
{
    if (! saveCopy)
        saveCopy = [] (Pupack& package, const juce::File& path)
        { return package.getPrivate()->saveCopyAs (path.getFullPathName().toRawUTF8()); };

    if (alerts == nullptr)
    {
        defaultAlerts = std::make_unique<PupackAlertPresenter>();
        alerts = defaultAlerts.get();
    }

    const platform::StartupPhase phase ("packages");

    // The built-in packages are written against what the folder already holds. Only when one was
    // written (the first start, or a newer built-in version) is the folder read again, so the
    // list shows exactly what is on disk.
    const auto bundleData = getBundleDataFolder();
    if (bundleData != juce::File())
    {
        infos.scanBundleData (bundleData, language);
        if (extractBundledPupacks())
        {
            infos.clear();
            infos.scanBundleData (bundleData, language);
        }
    }

    if (runMode == RunMode::normal)
        infos.scanAppendData (getAppendDataFolder(), language);
    else
        infos.loadPathList (store->getSection (pathListSection), language);

    viewModel = std::make_unique<PupackSelectorViewModel> (*this);
    store->addListener (this);
}

PupackManager::~PupackManager()
{
    saveProperties();
    store->removeListener (this);
    viewModel.reset();
    infos.clear();
}

juce::File PupackManager::getLibraryFolder() const
{
    // Beside the settings file as the configuration names it: a settings file that is a link
    // does not take the library along to where it leads.
    if (userProperties == nullptr || userProperties == store->getPropertiesFile())
        return store->getSettingsFolder();

    return userProperties->getFile().getParentDirectory();
}

juce::File PupackManager::getAppendDataFolder() const
{
    auto folder = getLibraryFolder().getChildFile ("AppendData");
    folder.createDirectory();
    return folder;
}

juce::File PupackManager::getBundleDataFolder() const { return bundleDataFolder (getLibraryFolder()); }

bool PupackManager::isInsideLibraryFolders (const juce::File& file) const
{
    const auto bundleData = getBundleDataFolder();
    return (bundleData != juce::File() && file.isAChildOf (bundleData))
           || file.isAChildOf (getLibraryFolder().getChildFile ("AppendData"));
}

juce::StringArray PupackManager::getBundledPupackNames() const
{
    juce::StringArray names;

    for (int index : scanBySuffix (resources, ".ppc"))
        names.add (resources.fileNames[index]);

    return names;
}

bool PupackManager::isInstallBlocked (const Pupack& package, const PupackInfoList& list)
{
    const auto* listed = list.findByIdentifier (juce::String::fromUTF8 (package.getIdentifier().c_str()));
    return listed != nullptr && ! (package.getPrivate()->getVersion() > listed->version);
}

bool PupackManager::removeReplacedFile (const PupackInfo* older, const juce::File& keep) const
{
    if (older == nullptr || older->filePath.isEmpty())
        return true;

    const juce::File file (older->filePath);

    if (file == keep || ! file.existsAsFile())
        return true;

    // Only the library's own folders are ever cleaned; a file anywhere else stays.
    return isInsideLibraryFolders (file) && file.deleteFile();
}

bool PupackManager::writeCopy (Pupack& package, const juce::File& destination, const PupackInfo* older) const
{
    return writeCopyReplacing (package, destination, saveCopy,
                               [this, older] (const juce::File& written)
                               { return removeReplacedFile (older, written); })
           == CopyResult::copied;
}

bool PupackManager::extractBundledPupacks()
{
    bool written = false;
    if (! resources.canFetch())
        return written;

    const auto folder = getBundleDataFolder();
    if (folder == juce::File())
        return written;

    for (int index : scanBySuffix (resources, ".ppc"))
    {
        const juce::String fileName (resources.fileNames[index]);

        int size = 0;
        const char* data = resources.fetch (index, size);

        if (data == nullptr || size <= 0)
            continue;

        Pupack package (data, (std::size_t) size, false);

        if (package.getPrivate()->getError() != pupackOk || isInstallBlocked (package, infos))
            continue;

        const auto destination = folder.getChildFile (fileName);

        if (destination.getParentDirectory() != folder)
            continue;

        // Whatever the outcome, the folder may have changed.
        writeCopy (package, destination,
                   infos.findByIdentifier (juce::String::fromUTF8 (package.getIdentifier().c_str())));
        written = true;
    }

    return written;
}

bool PupackManager::copyIntoAppendData (Pupack& package, const juce::File& source, const PupackInfo* older,
                                        juce::File& copy) const
{
    const auto folder = getAppendDataFolder();
    const auto olderFile = older != nullptr ? juce::File (older->filePath) : juce::File();

    // A file that already lies in the folder is the copy itself.
    if (source.isAChildOf (folder))
    {
        if (! removeReplacedFile (older, source))
            return false;

        copy = source;
        return true;
    }

    // The dropped file's own name; on this system a backslash is an ordinary character of it.
    const auto name = source.getFileName();
    auto destination = folder.getChildFile (name);

    if (name.isEmpty() || name == "." || name == ".." || destination.getParentDirectory() != folder)
        destination = folder.getNonexistentChildFile ("package", ".ppc", false);

    // A different package under the same name keeps its file; the new copy takes the next free name.
    if (destination.exists() && destination != olderFile)
        destination = destination.getNonexistentSibling (true);

    const auto result = writeCopyReplacing (package, destination, saveCopy,
                                            [this, older] (const juce::File& written)
                                            { return removeReplacedFile (older, written); });

    if (result == CopyResult::failed)
    {
        showInstallFailure (source.getFullPathName());
        return false;
    }

    if (result == CopyResult::blocked)
        return false;

    copy = destination;
    return true;
}

void PupackManager::showInstallFailure (const juce::String& message) const
{
    alerts->showWarning (TRANS ("Pupack_Msg_CanNotInstall"), message, TRANS ("General_OK"));
}

bool PupackManager::isInstallableFile (const juce::String& filePath) const
{
    const auto path = juce::File::getCurrentWorkingDirectory().getChildFile (filePath).getFullPathName();
    std::error_code error;

    if (std::filesystem::is_regular_file (std::filesystem::path (path.toStdString()), error))
        return true;

    showInstallFailure (TRANS ("Pupack_Msg_FileHasError") + "\n" + filePath);
    return false;
}

bool PupackManager::install (const juce::String& filePath)
{
    if (! isInstallableFile (filePath))
        return false;

    const auto source = juce::File::getCurrentWorkingDirectory().getChildFile (filePath);
    Pupack package (source.getFullPathName().toStdString());

    // A package without identity could never be listed or chosen, and one whose engine cannot be
    // built (models unreadable with this build's key, or absurd) could never convert: both are as
    // unusable as a broken one.
    if (package.getPrivate()->getError() != pupackOk || package.getIdentifier().empty()
        || larynthTrialBuild (*package.getPrivate()) != larynthOk)
    {
        showInstallFailure (TRANS ("Pupack_Msg_FileHasError") + "\n" + filePath);
        return false;
    }

    if (isInstallBlocked (package, infos))
        return false;

    const auto* older = infos.findByIdentifier (juce::String::fromUTF8 (package.getIdentifier().c_str()));

    if (runMode == RunMode::normal)
    {
        juce::File copyFile;

        if (! copyIntoAppendData (package, source, older, copyFile))
            return false;

        infos.add (Pupack (copyFile.getFullPathName().toStdString()), language, pupackAppended);
    }
    else
    {
        infos.add (package, language, pupackReferenced);
    }

    saveProperties();
    return true;
}

void PupackManager::uninstall (const PupackInfo* record)
{
    if (record == nullptr || ! infos.contains (record))
        return;

    if (record->installType == pupackBundled)
    {
        alerts->showWarning (TRANS ("Pupack_Msg_CanNotUninstall"),
                             TRANS ("Pupack_Msg_ItIsBundled") + "\n" + record->filePath, TRANS ("General_OK"));
        return;
    }

    if (runMode == RunMode::normal && record->installType == pupackAppended)
    {
        if (viewModel != nullptr)
            viewModel->setSlotIdentifier (viewModel->getSelectedSlot(), {});

        const juce::File file (record->filePath);

        // Only a file inside the library's folders may go; a missing one is already gone.
        if (! file.exists() || (isInsideLibraryFolders (file) && file.deleteFile()))
            infos.remove (record);
    }
    else if (runMode != RunMode::normal && record->installType == pupackReferenced)
    {
        infos.remove (record);
    }

    saveProperties();
}

juce::Image PupackManager::getPupackImage (Pupack* package, int width, int height) const
{
    if (package == nullptr)
    {
        int size = 0;
        const char* data = resources.getNamedResource ? resources.getNamedResource (placeholderImage, size) : nullptr;
        return data != nullptr && size > 0 ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
    }

    const int requested = juce::jmax (width, height);
    auto* p = package->getPrivate();
    int size = 0;

    if (p->readImage (nullptr, 0, size, requested) != pupackOk || size <= 0 || size > largestImageBytes)
        return {};

    std::vector<char> bytes ((std::size_t) size);

    if (p->readImage (bytes.data(), bytes.size(), size, requested) != pupackOk)
        return {};

    // The package's bytes go to the program's own decoder only: a broken picture, or one larger
    // than any panel shows, is no picture.
    orvik::PictureRows::Options options;
    options.largestSide = largestImageSide;
    return decodePictureImage (bytes.data(), (std::size_t) size, options);
}

void PupackManager::saveProperties()
{
    if (runMode == RunMode::normal)
        return;

    auto element = std::make_unique<juce::XmlElement> ("PUPACKSETUP");

    for (int i = 0; i < infos.getCount(); ++i)
    {
        const auto* record = infos.get (i);

        if (record->installType != pupackReferenced)
            continue;

        auto* child = element->createNewChildElement ("PUPACK");
        child->setAttribute ("Identifier", record->identifier);
        child->setAttribute ("TargetIdentifier", record->targetIdentifier);
        child->setAttribute ("NarratorIdentifier", record->narratorIdentifier);
        child->setAttribute ("Title", record->title);
        child->setAttribute ("Target", record->target);
        child->setAttribute ("Narrator", record->narrator);
        child->setAttribute ("FilePath", record->filePath);
    }

    store->setSection (pathListSection, std::move (element));
}

} // namespace ambrel
