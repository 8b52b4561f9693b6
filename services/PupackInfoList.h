#pragma once

#include "services/PupackInfo.h"

#include <juce_core/juce_core.h>

class Pupack;

// The listed packages, in list order, at most one per identifier.
class PupackInfoList
{
public:
    // False when the package was not listed (empty identity, or not newer than the listed one).
    bool add (const Pupack& package, const juce::String& language, PupackInstallType type);

    PupackInfo* findByIdentifier (const juce::String& identifier) const;
    PupackInfo* get (int position) const;
    int getCount() const noexcept { return records.size(); }
    bool contains (const PupackInfo* record) const { return records.contains (record); }
    void remove (const PupackInfo* record);
    void clear();

    void scanBundleData (const juce::File& folder, const juce::String& language);
    void scanAppendData (const juce::File& folder, const juce::String& language);

    // Opens the "FilePath" of every child of the path-list section; what opens is referenced in place.
    void loadPathList (const juce::XmlElement* section, const juce::String& language);

    // The package files below a folder, matched by extension whatever its case, in path order.
    static juce::Array<juce::File> findPackageFiles (const juce::File& folder);

private:
    void scan (const juce::File& folder, const juce::String& language, PupackInstallType type);

    juce::OwnedArray<PupackInfo> records;
};
