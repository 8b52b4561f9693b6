#pragma once

#include "services/PupackSelectorItem.h"
#include "services/PupackSelectorTarget.h"

#include <juce_core/juce_core.h>

class PupackInfoList;

// The data the selection view model holds: two slots, the items and the targets built from them.
class PupackSelectorModel
{
public:
    PupackSelectorModel() = default;

    // Never null: a lookup that finds nothing answers the empty item.
    PupackSelectorItem& findItem (const juce::String& identifier);
    const PupackSelectorItem& findItem (const juce::String& identifier) const;
    PupackSelectorItem& findItemByOrder (int order);
    const PupackSelectorItem& findItemByOrder (int order) const;
    PupackSelectorTarget* findTarget (const juce::String& name) const;

    // The items of the list in ascending order.
    juce::Array<PupackSelectorItem*> getItemsInOrder() const;

    // Target text, then narrator text, byte by byte: negative, zero or positive.
    static int compareByName (const PupackSelectorItem& a, const PupackSelectorItem& b);

    void makeItems (const PupackInfoList& list);
    void sortItemsByName();
    void renumberItems();
    void buildTargets();
    void updateItems (const PupackInfoList& list);

    juce::String slotA;
    juce::String slotB;
    int selectedSlot = 0;
    juce::OwnedArray<PupackSelectorItem> items;
    PupackSelectorItem emptyItem;
    juce::OwnedArray<PupackSelectorTarget> targets;

private:
    JUCE_DECLARE_NON_COPYABLE (PupackSelectorModel)
};
