/*
 * Keeps the selector's items, one per library record, and groups them into targets. makeItems or
 * updateItems fills the items, sortItemsByName or renumberItems gives them a dense order 0 to n-1,
 * and buildTargets must run afterwards so the targets' unowned pointers match the current items.
 * Lookups never answer null: a miss answers the shared empty item.
 */
#include "services/PupackSelectorModel.h"

#include "services/PupackInfoList.h"

#include <algorithm>
#include <cstring>

PupackSelectorItem& PupackSelectorModel::findItem (const juce::String& identifier)
{
    for (auto* item : items)
        if (item->identifier == identifier)
            return *item;

    // Callers tell a miss apart by the address of emptyItem. With duplicate identifiers, the first
    // item in storage order wins.
    return emptyItem;
}

const PupackSelectorItem& PupackSelectorModel::findItem (const juce::String& identifier) const
{
    return const_cast<PupackSelectorModel*> (this)->findItem (identifier);
}

PupackSelectorItem& PupackSelectorModel::findItemByOrder (int order)
{
    for (auto* item : items)
        if (item->order == order)
            return *item;

    return emptyItem;
}

const PupackSelectorItem& PupackSelectorModel::findItemByOrder (int order) const
{
    return const_cast<PupackSelectorModel*> (this)->findItemByOrder (order);
}

PupackSelectorTarget* PupackSelectorModel::findTarget (const juce::String& name) const
{
    for (auto* target : targets)
        if (target->name == name)
            return target;

    return nullptr;
}

juce::Array<PupackSelectorItem*> PupackSelectorModel::getItemsInOrder() const
{
    juce::Array<PupackSelectorItem*> ordered;

    for (auto* item : items)
        ordered.add (item);

    // A stable sort keeps storage order among items with the same order number.
    std::stable_sort (ordered.begin(), ordered.end(),
                      [] (const PupackSelectorItem* a, const PupackSelectorItem* b) { return a->order < b->order; });

    return ordered;
}

int PupackSelectorModel::compareByName (const PupackSelectorItem& a, const PupackSelectorItem& b)
{
    // Raw UTF-8 bytes are compared, not locale collation, so "Z" (0x5A) sorts before "a" (0x61).
    const auto byBytes = [] (const juce::String& x, const juce::String& y)
    { return std::strcmp (x.toRawUTF8(), y.toRawUTF8()); };

    if (const int byTarget = byBytes (a.getTarget(), b.getTarget()); byTarget != 0)
        return byTarget;

    return byBytes (a.getNarrator(), b.getNarrator());
}

void PupackSelectorModel::makeItems (const PupackInfoList& list)
{
    items.clear();
    targets.clear();

    for (int i = 0; i < list.getCount(); ++i)
        items.add (new PupackSelectorItem (list.get (i), i));
}

void PupackSelectorModel::sortItemsByName()
{
    // Only the order numbers are rewritten; the items array keeps its storage order.
    if (items.size() < 2)
        return;

    juce::Array<PupackSelectorItem*> sorted;

    for (auto* item : items)
        sorted.add (item);

    std::stable_sort (sorted.begin(), sorted.end(),
                      [] (const PupackSelectorItem* a, const PupackSelectorItem* b)
                      { return compareByName (*a, *b) < 0; });

    for (int i = 0; i < sorted.size(); ++i)
        sorted.getUnchecked (i)->order = i;
}

void PupackSelectorModel::renumberItems()
{
    // Closes gaps and ties: orders 0, 2, 5 become 0, 1, 2, and two items both numbered 1 get
    // consecutive numbers in storage order.
    const auto ordered = getItemsInOrder();

    for (int i = 0; i < ordered.size(); ++i)
        ordered.getUnchecked (i)->order = i;
}

void PupackSelectorModel::buildTargets()
{
    targets.clear();
    const auto ordered = getItemsInOrder();

    // Targets appear in the order of their first item, and each target lists its items in
    // ascending order. The second pass always finds a target, because the first pass added one for
    // every item.
    for (auto* item : ordered)
        if (findTarget (item->getTarget()) == nullptr)
            targets.add (new PupackSelectorTarget (item->getTarget()));

    for (auto* item : ordered)
        findTarget (item->getTarget())->items.add (item);
}

void PupackSelectorModel::updateItems (const PupackInfoList& list)
{
    // The targets point at items that are about to be replaced.
    targets.clear();

    for (int r = 0; r < list.getCount(); ++r)
    {
        const auto* record = list.get (r);

        for (int i = 0; i < items.size(); ++i)
        {
            const auto* old = items.getUnchecked (i);

            if (old->identifier != record->identifier)
                continue;

            // The replacement reads the record's current texts but keeps the old order and the
            // user's values; set with true deletes the old item.
            auto* replacement = new PupackSelectorItem (record, old->order);
            replacement->skipVersion = old->skipVersion;
            replacement->offsetDecibel = old->offsetDecibel;
            replacement->coefficientGV = old->coefficientGV;
            items.set (i, replacement, true);
        }
    }

    for (int r = 0; r < list.getCount(); ++r)
    {
        const auto* record = list.get (r);

        // Records with no matching item are appended, numbered after every existing item.
        if (findItem (record->identifier).isEmpty())
            items.add (new PupackSelectorItem (record, items.size()));
    }

    // Identifiers, not record pointers: the record of a removed package is already gone.
    for (int i = items.size(); --i >= 0;)
        if (list.findByIdentifier (items.getUnchecked (i)->identifier) == nullptr)
            items.remove (i);
}
