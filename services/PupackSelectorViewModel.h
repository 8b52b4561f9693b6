#pragma once

#include "services/AppEnvironment.h"
#include "services/PropertiesFileManager.h"
#include "services/PupackSelectorModel.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

class Pupack;
class PupackInfo;

namespace ambrel
{

class PupackManager;

// Which voice model is in use: one item per listed package with its list number, offset gain
// and GV coefficient, two selection slots, and the package opened for the selected slot and
// handed to the audio service. Message thread only.
class PupackSelectorViewModel : public PropertiesFileManager::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pupackSelectorChanged() = 0;
    };

    explicit PupackSelectorViewModel (PupackManager& library);
    ~PupackSelectorViewModel() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);
    void notifyListeners (bool applyFirst);

    void rebuildItems();

    const PupackSelectorItem& findItem (const juce::String& identifier) const { return model.findItem (identifier); }
    const PupackSelectorItem& findItemByOrder (int order) const { return model.findItemByOrder (order); }
    int getNumItems() const noexcept { return model.items.size(); }

    int getSelectedSlot() const noexcept { return model.selectedSlot; }
    void setSelectedSlot (int slot);

    juce::String getSlotIdentifier (int slot) const;
    juce::String getSelectedSlotIdentifier() const { return getSlotIdentifier (model.selectedSlot); }
    void setSlotIdentifier (int slot, const juce::String& identifier);

    juce::StringArray getTargetIdentifiers() const;
    juce::StringArray getNarratorIdentifiers (const juce::String& targetName) const;
    juce::StringArray getNarratorNames (const juce::String& targetName) const;

    float getOffsetDecibel (const juce::String& identifier) const { return findItem (identifier).offsetDecibel; }
    float getCoefficientGV (const juce::String& identifier) const { return findItem (identifier).coefficientGV; }
    void setOffsetDecibel (const juce::String& identifier, float decibels);
    void setCoefficientGV (const juce::String& identifier, float coefficient);

    void swapItemOrder (const juce::String& first, const juce::String& second);
    void moveTarget (const juce::String& fromName, const juce::String& toName);

    bool installPupackFile (const juce::File& file);
    void uninstallPupack (const PupackInfo* record);

    // The slot package's picture for a box of that size (the placeholder for an empty slot);
    // each package's picture is read from its file once per size, until the installed set
    // changes.
    juce::Image getSlotImage (int slot, int width, int height) const;

    // Decides how the panels list the packages: by target (normal) or by list number.
    RunMode getRunMode() const noexcept;

    void applySelection();

    // Numbers 1 to 9 of the commands: the N-th target's first narrator (normal run mode) or the
    // package numbered N (other run modes) goes into the selected slot, and a bypass ends.
    void selectModelByOrder (int number);

    void saveProperties() override;
    void loadProperties();

    // The package running for the selected slot, or null.
    const Pupack* getCurrentPupack() const noexcept { return current.pupack.get(); }

private:
    template <typename Change>
    void changeInstalledSet (Change&& change);

    juce::String getSlotSectionName() const;
    juce::String getMetaDataSectionName() const;
    void releaseCurrentPupack();

    // A package opened before, as its file still is; else a package read from the file.
    struct OpenedPupack
    {
        std::unique_ptr<Pupack> pupack;
        juce::String identifier;
        juce::String filePath;
        // Of the file as it was read; a size of -1 when it changed while it was read.
        std::intmax_t fileSize = -1;
        std::filesystem::file_time_type fileModified;

        bool isOf (const PupackInfo& record) const;
    };
    OpenedPupack open (const PupackInfo& record);
    void keepOpened (OpenedPupack previous);

    juce::Array<Listener*> listeners;
    PupackManager& library;
    PupackSelectorModel model;
    OpenedPupack current;

    // Packages that ran before, the latest first: a voice chosen again (the commands switch
    // between up to nine) is not read and decoded again. Each holds its whole file.
    std::vector<OpenedPupack> recentPupacks;
    static constexpr size_t maximumRecentPupacks = 9;
    static constexpr std::intmax_t maximumRecentBytes = 64 * 1024 * 1024;

    // Pictures already read, by package identifier and requested size.
    mutable std::map<std::tuple<juce::String, int, int>, juce::Image> slotImages;

    // Until the sections have been read, writing them would replace the user's stored
    // slots, order and gains with empty ones.
    bool propertiesRead = false;

    JUCE_DECLARE_NON_COPYABLE (PupackSelectorViewModel)
};

} // namespace ambrel
