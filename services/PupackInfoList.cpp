/*
 * Keeps a list of package records with at most one per identifier. The list is filled by scanning
 * folders for package files or by opening the paths of a saved section, and every opened package
 * goes through add. add builds a record and keeps only the newest version for each identifier.
 * Scans walk the files in path order, so among equal versions the first path found stays listed.
 */
#include "services/PupackInfoList.h"

#include "package/Pupack.h"

#include <algorithm>

bool PupackInfoList::add (const Pupack& package, const juce::String& language, PupackInstallType type)
{
    auto record = std::make_unique<PupackInfo> (package, language, type);

    if (record->identifier.isEmpty())
        return false;

    if (auto* listed = findByIdentifier (record->identifier))
    {
        // Only a strictly greater version replaces the listed one. With 2.0 listed, another 2.0 is
        // refused, and a 2.1 deletes the old record and is appended at the end of the list.
        if (! (record->version > listed->version))
            return false;

        records.removeObject (listed);
    }

    records.add (record.release());
    return true;
}

PupackInfo* PupackInfoList::findByIdentifier (const juce::String& identifier) const
{
    for (auto* record : records)
        if (record->identifier == identifier)
            return record;

    return nullptr;
}

// An out-of-range position gives null rather than failing.
PupackInfo* PupackInfoList::get (int position) const { return records[position]; }

void PupackInfoList::remove (const PupackInfo* record) { records.removeObject (record); }

void PupackInfoList::clear() { records.clear(); }

juce::Array<juce::File> PupackInfoList::findPackageFiles (const juce::File& folder)
{
    juce::Array<juce::File> found;

    // File names on Linux are case-sensitive, so the wildcard would miss "X.PPC". Linked
    // folders are not entered: everything listed lies inside the folder itself.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        if (file.hasFileExtension ("ppc"))
            found.add (file);

    // Directory order is arbitrary here; path order keeps the list the same from run to run.
    std::sort (found.begin(), found.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compare (b.getFullPathName()) < 0; });

    return found;
}

void PupackInfoList::scan (const juce::File& folder, const juce::String& language, PupackInstallType type)
{
    for (const auto& file : findPackageFiles (folder))
    {
        Pupack package (file.getFullPathName().toStdString());
        add (package, language, type);
    }
}

void PupackInfoList::scanBundleData (const juce::File& folder, const juce::String& language)
{
    scan (folder, language, pupackBundled);
}

void PupackInfoList::scanAppendData (const juce::File& folder, const juce::String& language)
{
    scan (folder, language, pupackAppended);
}

void PupackInfoList::loadPathList (const juce::XmlElement* section, const juce::String& language)
{
    if (section == nullptr)
        return;

    for (auto* child : section->getChildIterator())
    {
        const auto path = child->getStringAttribute ("FilePath");
        Pupack package (path.toStdString());

        // A path that fails to open is skipped without notice. Scanned packages, by contrast,
        // reach add unchecked and are refused only for an empty identifier or an older version.
        if (package.getPrivate()->getError() == pupackOk)
            add (package, language, pupackReferenced);
    }
}
