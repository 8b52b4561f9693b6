/*
 * Copies a package's identifiers, texts in one language, path and numeric values into plain fields
 * once, when the record is made. openPupack later opens the package again from the stored path.
 */
#include "services/PupackInfo.h"

#include "package/Pupack.h"

namespace
{
juce::String fromUTF8 (const std::string& text) { return juce::String::fromUTF8 (text.data(), (int) text.size()); }
}

PupackInfo::PupackInfo (const Pupack& package, const juce::String& languageCode, PupackInstallType type)
    : language (languageCode)
    , installType (type)
{
    const auto& p = *package.getPrivate();
    const auto code = languageCode.toStdString();

    identifier = fromUTF8 (package.getIdentifier());
    targetIdentifier = fromUTF8 (p.getTargetIdentifier());
    narratorIdentifier = fromUTF8 (p.getNarratorIdentifier());
    // Every text is looked up under the record's language; code holds the converted code for the
    // whole constructor, so its c_str stays valid across all four lookups.
    title = fromUTF8 (p.getLocalizedString ("title", code.c_str()));
    narrator = fromUTF8 (p.getLocalizedString ("narrator", code.c_str()));
    target = fromUTF8 (p.getLocalizedString ("target", code.c_str()));
    description = fromUTF8 (p.getLocalizedString ("description", code.c_str()));
    filePath = fromUTF8 (p.getPath());
    version = p.getVersion();
    formatVersion = p.getFormatVersion();
    pitch = p.getPitch();
    volume = p.getVolume();
}

std::unique_ptr<Pupack> PupackInfo::openPupack() const { return std::make_unique<Pupack> (filePath.toStdString()); }
