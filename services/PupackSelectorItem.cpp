/*
 * Builds one selectable item from a library record and answers its texts and numbers. The
 * constructor copies the identifier, target, narrator and file path, so the item still holds them
 * when it has no record. Each getter reads the live record first and falls back to those copies or
 * to fixed defaults only when the record pointer is null.
 */
#include "services/PupackSelectorItem.h"

PupackSelectorItem::PupackSelectorItem (const PupackInfo* record, int orderToUse)
    : pupackInfo (record)
    , order (orderToUse)
{
    if (record == nullptr)
        return;

    identifier = record->identifier;
    // The display name joins the two texts: target "T" and narrator "N" give "T - N".
    displayName = record->target + " - " + record->narrator;
    target = record->target;
    narrator = record->narrator;
    filePath = record->filePath;
}

// The record is read on every call, so a record that changes after the item was made shows its new
// text here; the copy is read only when the pointer is null.
juce::String PupackSelectorItem::getTarget() const { return pupackInfo != nullptr ? pupackInfo->target : target; }
juce::String PupackSelectorItem::getNarrator() const { return pupackInfo != nullptr ? pupackInfo->narrator : narrator; }
juce::String PupackSelectorItem::getFilePath() const { return pupackInfo != nullptr ? pupackInfo->filePath : filePath; }

juce::String PupackSelectorItem::getTargetIdentifier() const
{
    return pupackInfo != nullptr ? pupackInfo->targetIdentifier : juce::String();
}
juce::String PupackSelectorItem::getNarratorIdentifier() const
{
    return pupackInfo != nullptr ? pupackInfo->narratorIdentifier : juce::String();
}
juce::String PupackSelectorItem::getTitle() const { return pupackInfo != nullptr ? pupackInfo->title : juce::String(); }
juce::String PupackSelectorItem::getDescription() const
{
    return pupackInfo != nullptr ? pupackInfo->description : juce::String();
}
double PupackSelectorItem::getVersion() const { return pupackInfo != nullptr ? pupackInfo->version : 0.0; }
double PupackSelectorItem::getFormatVersion() const { return pupackInfo != nullptr ? pupackInfo->formatVersion : 0.0; }
double PupackSelectorItem::getPitch() const { return pupackInfo != nullptr ? pupackInfo->pitch : 0.0; }
double PupackSelectorItem::getVolume() const { return pupackInfo != nullptr ? pupackInfo->volume : 0.0; }
PupackInstallType PupackSelectorItem::getInstallType() const
{
    return pupackInfo != nullptr ? pupackInfo->installType : pupackBundled;
}
