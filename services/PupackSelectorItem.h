#pragma once

#include "services/PupackInfo.h"

#include <juce_core/juce_core.h>

// One selectable package: the library's record (not owned) with its list number and the
// per-package values the user sets. The empty item has no record.
class PupackSelectorItem
{
public:
    PupackSelectorItem() = default;
    PupackSelectorItem (const PupackInfo* record, int order);

    bool isEmpty() const noexcept { return pupackInfo == nullptr && identifier.isEmpty(); }

    // Texts the item copied when it was made; the record's own when it has one.
    juce::String getTarget() const;
    juce::String getNarrator() const;
    juce::String getFilePath() const;

    // Read from the record alone; empty, 0 or bundled without one.
    juce::String getTargetIdentifier() const;
    juce::String getNarratorIdentifier() const;
    juce::String getTitle() const;
    juce::String getDescription() const;
    double getVersion() const;
    double getFormatVersion() const;
    double getPitch() const;
    double getVolume() const;
    PupackInstallType getInstallType() const;

    const PupackInfo* pupackInfo = nullptr;
    juce::String identifier;
    juce::String displayName;
    juce::String target;
    juce::String narrator;
    juce::String filePath;
    int order = -1;
    int skipVersion = 0;
    float offsetDecibel = 0.0f;
    float coefficientGV = 1.0f;
};
