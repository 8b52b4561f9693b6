/*
 * Turns the library's package list into the selector: two slots, ordered items grouped by target,
 * and per-package values kept in the properties store. applySelection opens the selected slot's
 * package, hands it to the audio service and applies its stored values; notifyListeners then tells
 * the registered views. Opened packages stay in current and recentPupacks, matched by file size
 * and modification time, so switching back to a recent package does not read its file again.
 * Install and uninstall pass through changeInstalledSet, which releases the running package before
 * the library touches files.
 */
#include "services/PupackSelectorViewModel.h"

#include "services/PupackManager.h"
#include "services/StoredNumber.h"
#include "services/VoiceModelOutput.h"

#include "package/Pupack.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace ambrel
{

PupackSelectorViewModel::PupackSelectorViewModel (PupackManager& libraryToUse)
    : library (libraryToUse)
{
    library.getPropertiesStore().addListener (this);
}

PupackSelectorViewModel::~PupackSelectorViewModel()
{
    // saveProperties does nothing until loadProperties has run, so a store that was never read is
    // not overwritten with default values.
    saveProperties();
    listeners.clear();
    library.getPropertiesStore().removeListener (this);

    // The audio service is destroyed before the library at shutdown, so it is not told here.
    current = {};
    recentPupacks.clear();
    model.targets.clear();
    model.items.clear();
}

void PupackSelectorViewModel::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void PupackSelectorViewModel::removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

void PupackSelectorViewModel::notifyListeners (bool applyFirst)
{
    // With applyFirst set, the audio service has already switched packages by the time listeners
    // hear of the change.
    if (applyFirst)
        applySelection();

    // A listener may unregister itself, or another one, while it is told.
    const auto registered = listeners;

    for (auto* listener : registered)
        if (listeners.contains (listener))
            listener->pupackSelectorChanged();
}

juce::String PupackSelectorViewModel::getSlotSectionName() const
{
    // Normal mode and the other run modes keep their slots in separate sections, so choices made
    // in one mode do not overwrite the other's.
    return PropertiesFileManager::getSectionName (library.getRunMode() == RunMode::normal
                                                      ? PropertiesFileManager::PupackSelectorSlotForNormal
                                                      : PropertiesFileManager::PupackSelectorSlotForDevelop);
}

juce::String PupackSelectorViewModel::getMetaDataSectionName() const
{
    return PropertiesFileManager::getSectionName (library.getRunMode() == RunMode::normal
                                                      ? PropertiesFileManager::PupackMetaDataForNormal
                                                      : PropertiesFileManager::PupackMetaDataForDevelop);
}

void PupackSelectorViewModel::rebuildItems()
{
    // Items are made and sorted by name before loading, so packages the settings do not mention
    // fall into name order. The targets are built once here because loadProperties may notify
    // listeners. After loading, renumbering and a second build follow the final order.
    model.makeItems (library.getPupackInfoList());
    model.sortItemsByName();
    model.buildTargets();

    loadProperties();

    model.renumberItems();
    model.buildTargets();
    saveProperties();
    notifyListeners (false);
}

void PupackSelectorViewModel::loadProperties()
{
    // Set first, so saving works even when the store has neither section yet.
    propertiesRead = true;
    auto& store = library.getPropertiesStore();

    if (auto* metadata = store.getSection (getMetaDataSectionName()))
    {
        // Packages the settings mention come first, in their stored order; the rest follow
        // in name order. Renumbering closes the gaps of packages that are gone, so a removed
        // package lets nothing move ahead of the ones around it.
        std::map<PupackSelectorItem*, std::pair<int, int>> stored; // stored order, position of the child
        int position = 0;

        for (auto* child : metadata->getChildIterator())
        {
            auto& item = model.findItem (child->getStringAttribute ("Identifier"));

            if (&item == &model.emptyItem)
                continue;

            // A duplicate child for the same item overwrites the earlier entry with the later
            // order and position.
            stored[&item] = { child->getIntAttribute ("Order"), position++ };
            item.offsetDecibel = (float) readStoredNumber (*child, "OffsetDecibel", 0.0, -12.0, 12.0);
            item.coefficientGV = (float) readStoredNumber (*child, "CoefficientGV", 0.0, 0.0, 1.0);
            item.skipVersion = child->getIntAttribute ("SkipVersion", 0);
        }

        auto ordered = model.getItemsInOrder();
        std::stable_sort (ordered.begin(), ordered.end(),
                          [&stored] (PupackSelectorItem* a, PupackSelectorItem* b)
                          {
                              const auto keyOf = [&stored] (PupackSelectorItem* item)
                              {
                                  const auto found = stored.find (item);
                                  // Example: A stored with order 5, B stored with order 2, C
                                  // unmentioned. The keys (0,5,p), (0,2,p) and (1,n,0) sort B, A,
                                  // C, which are then numbered 0, 1, 2. Equal stored orders fall
                                  // back to the child's position.
                                  return found != stored.end()
                                             ? std::make_tuple (0, found->second.first, found->second.second)
                                             : std::make_tuple (1, item->order, 0);
                              };
                              return keyOf (a) < keyOf (b);
                          });

        for (int i = 0; i < ordered.size(); ++i)
            ordered.getUnchecked (i)->order = i;
    }

    if (auto* slots = store.getSection (getSlotSectionName()))
    {
        const auto attributeOf = [slots] (const char* childName, const char* attribute)
        {
            auto* child = slots->getChildByName (childName);
            return child != nullptr ? child->getStringAttribute (attribute) : juce::String();
        };

        auto* selected = slots->getChildByName ("SELECTED_SLOT");
        model.selectedSlot = selected != nullptr ? selected->getIntAttribute ("SelectedSlot", 0) : 0;
        // Each identifier passes through findItem, so one naming a package no longer listed leaves
        // its slot empty.
        model.slotA = model.findItem (attributeOf ("SLOT_A", "Identifier")).identifier;
        model.slotB = model.findItem (attributeOf ("SLOT_B", "Identifier")).identifier;

        // The stored slot's package is opened only when the slot section exists.
        notifyListeners (true);
    }
}

void PupackSelectorViewModel::saveProperties()
{
    if (! propertiesRead)
        return;

    auto& store = library.getPropertiesStore();
    auto metadata = std::make_unique<juce::XmlElement> ("PUPACKMETADATA");

    // Items are written in ascending order, so the Order attributes read back in the same
    // sequence.
    for (auto* item : model.getItemsInOrder())
    {
        auto* child = metadata->createNewChildElement ("PUPACK");
        child->setAttribute ("Identifier", item->identifier);
        child->setAttribute ("TargetIdentifier", item->getTargetIdentifier());
        child->setAttribute ("NarratorIdentifier", item->getNarratorIdentifier());
        child->setAttribute ("Target", item->getTarget());
        child->setAttribute ("Narrator", item->getNarrator());
        child->setAttribute ("FilePath", item->getFilePath());
        child->setAttribute ("Order", item->order);
        child->setAttribute ("OffsetDecibel", formatStoredNumber ((double) item->offsetDecibel));
        child->setAttribute ("CoefficientGV", formatStoredNumber ((double) item->coefficientGV));
        child->setAttribute ("SkipVersion", item->skipVersion);
    }

    store.setSection (getMetaDataSectionName(), std::move (metadata));

    auto slots = std::make_unique<juce::XmlElement> ("PUPACKSELECTORSLOT");
    slots->createNewChildElement ("SELECTED_SLOT")->setAttribute ("SelectedSlot", model.selectedSlot);

    for (int slot = 0; slot < 2; ++slot)
    {
        const auto identifier = getSlotIdentifier (slot);
        auto* child = slots->createNewChildElement (slot == 0 ? "SLOT_A" : "SLOT_B");
        child->setAttribute ("Identifier", identifier);
        // An empty slot is written with an empty file path.
        child->setAttribute ("FilePath", identifier.isEmpty() ? juce::String() : findItem (identifier).getFilePath());
    }

    store.setSection (getSlotSectionName(), std::move (slots));
}

void PupackSelectorViewModel::setSelectedSlot (int slot)
{
    // The slot number is not checked; getSlotIdentifier answers empty for anything but 0 or 1.
    model.selectedSlot = slot;
    applySelection();
    notifyListeners (false);
}

juce::String PupackSelectorViewModel::getSlotIdentifier (int slot) const
{
    if (slot == 0)
        return findItem (model.slotA).identifier;

    if (slot == 1)
        return findItem (model.slotB).identifier;

    return {};
}

void PupackSelectorViewModel::setSlotIdentifier (int slot, const juce::String& identifier)
{
    // Setting the identifier a slot already holds skips applySelection, but listeners are still
    // told. An unlisted identifier passes through findItem and clears the slot.
    if (getSlotIdentifier (slot) != identifier)
    {
        if (slot == 0)
            model.slotA = findItem (identifier).identifier;
        else if (slot == 1)
            model.slotB = findItem (identifier).identifier;

        applySelection();
    }

    notifyListeners (false);
}

juce::StringArray PupackSelectorViewModel::getTargetIdentifiers() const
{
    juce::StringArray names;

    for (auto* target : model.targets)
        names.add (target->name);

    return names;
}

juce::StringArray PupackSelectorViewModel::getNarratorIdentifiers (const juce::String& targetName) const
{
    juce::StringArray identifiers;

    if (auto* target = model.findTarget (targetName))
        for (auto* item : target->items)
            identifiers.add (item->identifier);

    return identifiers;
}

juce::StringArray PupackSelectorViewModel::getNarratorNames (const juce::String& targetName) const
{
    juce::StringArray names;

    if (auto* target = model.findTarget (targetName))
        for (auto* item : target->items)
            names.add (item->getNarrator());

    return names;
}

void PupackSelectorViewModel::setOffsetDecibel (const juce::String& identifier, float decibels)
{
    auto& item = model.findItem (identifier);

    // The empty item answers every failed lookup, so it keeps its defaults.
    if (&item != &model.emptyItem)
        item.offsetDecibel = decibels;

    // The value goes to the audio service whether or not this identifier is the running package.
    if (auto* output = library.getAudioService())
        output->setOffsetDecibel (decibels);
}

void PupackSelectorViewModel::setCoefficientGV (const juce::String& identifier, float coefficient)
{
    auto& item = model.findItem (identifier);

    if (&item != &model.emptyItem)
        item.coefficientGV = coefficient;

    if (auto* output = library.getAudioService())
        output->setCoefficientGV (coefficient);
}

void PupackSelectorViewModel::swapItemOrder (const juce::String& first, const juce::String& second)
{
    auto& a = model.findItem (first);
    auto& b = model.findItem (second);

    // Unknown identifiers swap nothing, but the list is still saved and rebuilt. Saving first
    // matters: rebuildItems remakes the items and takes their order from the stored settings.
    if (&a != &model.emptyItem && &b != &model.emptyItem)
        std::swap (a.order, b.order);

    saveProperties();
    rebuildItems();
    notifyListeners (false);
}

void PupackSelectorViewModel::moveTarget (const juce::String& fromName, const juce::String& toName)
{
    auto names = getTargetIdentifiers();
    // Example: targets X, Y, Z with Z moved to X's place become Z, X, Y. Z's items then get orders
    // 0 and up, followed by X's items and then Y's.
    names.move (names.indexOf (fromName), names.indexOf (toName));

    int counter = 0;

    for (const auto& name : names)
        for (const auto& identifier : getNarratorIdentifiers (name))
            model.findItem (identifier).order = counter++;

    saveProperties();
    rebuildItems();
    notifyListeners (false);
}

template <typename Change>
void PupackSelectorViewModel::changeInstalledSet (Change&& change)
{
    // Both slots are remembered, then cleared, so applySelection releases the running package.
    // After the change they are restored through findItem, which leaves a removed package's slot
    // empty.
    const auto slotA = getSlotIdentifier (0);
    const auto slotB = getSlotIdentifier (1);
    model.slotA = {};
    model.slotB = {};

    // Released first, so the package file in use can be replaced or deleted.
    applySelection();
    recentPupacks.clear();
    notifyListeners (false);

    change();
    slotImages.clear(); // a replaced package may bring another picture

    model.updateItems (library.getPupackInfoList());
    model.renumberItems();
    model.buildTargets();
    saveProperties();

    model.slotA = findItem (slotA).identifier;
    model.slotB = findItem (slotB).identifier;

    notifyListeners (true);
}

bool PupackSelectorViewModel::installPupackFile (const juce::File& file)
{
    // No package file at all: the running model is not released for it.
    if (! library.isInstallableFile (file.getFullPathName()))
        return false;

    bool installed = false;
    // The lambda runs inside changeInstalledSet before it returns, so installed holds the
    // library's answer.
    changeInstalledSet ([&] { installed = library.install (file.getFullPathName()); });
    return installed;
}

void PupackSelectorViewModel::uninstallPupack (const PupackInfo* record)
{
    changeInstalledSet ([&] { library.uninstall (record); });
}

juce::Image PupackSelectorViewModel::getSlotImage (int slot, int width, int height) const
{
    const auto identifier = getSlotIdentifier (slot);
    const auto* record = identifier.isEmpty() ? nullptr : library.findPupackInfo (identifier);

    if (record == nullptr)
        return library.getPupackImage (nullptr, width, height);

    // Size is part of the key, so one package shown at two sizes takes two entries. Reaching the
    // limit clears the whole cache, not just its oldest entry.
    const auto key = std::make_tuple (identifier, width, height);

    if (const auto found = slotImages.find (key); found != slotImages.end())
        return found->second;

    // Opening a package reads its whole file; a few pictures are plenty to keep.
    constexpr size_t maximumKept = 32;

    if (slotImages.size() >= maximumKept)
        slotImages.clear();

    // Opened straight from the record, not through recentPupacks; the package is dropped when this
    // returns.
    auto package = record->openPupack();
    return slotImages[key] = library.getPupackImage (package.get(), width, height);
}

RunMode PupackSelectorViewModel::getRunMode() const noexcept { return library.getRunMode(); }

void PupackSelectorViewModel::releaseCurrentPupack()
{
    // The engine lets go of the old model before it is deleted.
    if (auto* output = library.getAudioService())
    {
        // The engine is detached before keepOpened, which may drop the package when it does not
        // fit the limits. Offset and coefficient are reset to 0.
        output->setPupack (nullptr);
        keepOpened (std::move (current));
        output->setOffsetDecibel (0.0f);
        output->setCoefficientGV (0.0f);
    }
    else
    {
        keepOpened (std::move (current));
    }
    // Resets current after the move, so its fields are back at their defaults.
    current = {};
}

namespace
{
// The size and modification time of the file, or a size of -1.
std::pair<std::intmax_t, std::filesystem::file_time_type> fileState (const juce::String& path)
{
    // Any error gives a size of -1, which isOf and keepOpened treat as not reusable.
    std::error_code error;
    const std::filesystem::path file (path.toStdString());
    const auto size = std::filesystem::file_size (file, error);
    if (error)
        return { -1, {} };
    const auto modified = std::filesystem::last_write_time (file, error);
    if (error)
        return { -1, {} };
    return { (std::intmax_t) size, modified };
}
} // namespace

bool PupackSelectorViewModel::OpenedPupack::isOf (const PupackInfo& record) const
{
    // A kept package is reused only when its identifier, path, size and modification time all
    // still match.
    if (pupack == nullptr || fileSize < 0 || identifier != record.identifier || filePath != record.filePath)
        return false;

    // A file replaced under the same name is read again.
    return fileState (filePath) == std::make_pair (fileSize, fileModified);
}

PupackSelectorViewModel::OpenedPupack PupackSelectorViewModel::open (const PupackInfo& record)
{
    // A hit moves the entry out of the list; it returns to the front through keepOpened once it is
    // replaced.
    for (auto kept = recentPupacks.begin(); kept != recentPupacks.end(); ++kept)
    {
        if (kept->isOf (record))
        {
            auto found = std::move (*kept);
            recentPupacks.erase (kept);
            return found;
        }
    }

    OpenedPupack opened;
    opened.identifier = record.identifier;
    opened.filePath = record.filePath;
    const auto before = fileState (record.filePath);
    opened.pupack = record.openPupack();

    // A file that changed while it was read is read again next time.
    if (fileState (record.filePath) == before)
        std::tie (opened.fileSize, opened.fileModified) = before;
    return opened;
}

void PupackSelectorViewModel::keepOpened (OpenedPupack previous)
{
    if (previous.pupack == nullptr || previous.fileSize < 0)
        return;

    // The newest entry goes first, and the longest prefix within the count and byte limits is
    // kept. With a byte limit of 100 and sizes 40, 30, 50, the first two (70 bytes) stay, and the
    // 50 is dropped together with every entry after it. A single package over the limit is dropped
    // at once.
    recentPupacks.insert (recentPupacks.begin(), std::move (previous));

    std::intmax_t bytes = 0;
    size_t kept = 0;
    while (kept < recentPupacks.size() && kept < maximumRecentPupacks
           && bytes + recentPupacks[kept].fileSize <= maximumRecentBytes)
        bytes += recentPupacks[kept++].fileSize;
    recentPupacks.resize (kept);
}

void PupackSelectorViewModel::applySelection()
{
    const auto identifier = getSelectedSlotIdentifier();
    const auto* record = identifier.isEmpty() ? nullptr : library.findPupackInfo (identifier);

    if (record == nullptr)
    {
        releaseCurrentPupack();
        return;
    }

    // When the same package already runs, nothing is reopened and its offset and coefficient are
    // not sent again.
    if (current.pupack != nullptr && current.identifier == record->identifier)
        return;

    auto opened = open (*record);

    // A package that opens with an error is discarded and the running one is released, which
    // leaves no model selected.
    if (opened.pupack->getPrivate()->getError() != pupackOk)
    {
        opened = {};
        releaseCurrentPupack();
        return;
    }

    auto* output = library.getAudioService();

    // The engine takes the new model before the old one is kept or deleted.
    if (output != nullptr)
        output->setPupack (opened.pupack.get());

    auto previous = std::move (current);
    current = std::move (opened);
    keepOpened (std::move (previous));

    if (output != nullptr)
    {
        const auto& item = findItem (identifier);
        output->setOffsetDecibel (item.offsetDecibel);
        output->setCoefficientGV (item.coefficientGV);
    }
}

void PupackSelectorViewModel::selectModelByOrder (int number)
{
    // The number counts from 1. In normal mode it picks the first item of the nth target;
    // otherwise it picks the item whose order is one less.
    if (number < 1)
        return;

    juce::String identifier;

    if (library.getRunMode() == RunMode::normal)
    {
        const auto names = getTargetIdentifiers();

        if (number > names.size())
            return;

        identifier = getNarratorIdentifiers (names[number - 1])[0];
    }
    else
    {
        if (number > getNumItems())
            return;

        identifier = findItemByOrder (number - 1).identifier;
    }

    setSlotIdentifier (getSelectedSlot(), identifier);

    // Bypass is switched off even when the slot already held this package.
    if (auto* output = library.getAudioService())
        output->setLarynthBypassed (false);
}

} // namespace ambrel
