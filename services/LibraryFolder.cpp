/*
 * Finds or creates the folder that the built-in voice models are written to, beside the settings
 * folder. bundleDataFolder tries "BundleData" and then "BundleData.1" to "BundleData.9", and takes
 * the first real directory it can create or reuse. When that is not the preferred name,
 * noteLinkOnce writes one line per path and run to standard error.
 */
#include "services/LibraryFolder.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace ambrel
{

namespace
{
constexpr int maximumAlternatives = 9;

// Once per folder and run: the library and the migration both ask.
void noteLinkOnce (const juce::File& link, const juce::File& used)
{
    static std::mutex mutex;
    static std::set<juce::String> noted;

    const std::lock_guard<std::mutex> lock (mutex);
    // insert reports false for a path already noted, so repeated calls print nothing more.
    if (! noted.insert (link.getFullPathName()).second)
        return;

    const auto line = "Parlune: \"" + link.getFullPathName()
                      + "\" is no folder of Parlune's own; it and what it leads to are left as they are, and "
                        "the built-in voice models go to "
                      + (used == juce::File() ? juce::String ("no folder") : "\"" + used.getFullPathName() + "\"")
                      + ".\n";
    std::fputs (line.toRawUTF8(), stderr);
    std::fflush (stderr);
}
} // namespace

juce::File bundleDataFolder (const juce::File& settingsFolder)
{
    // Without a settings folder there is nothing to look in, and no note is written.
    if (settingsFolder == juce::File())
        return {};

    const auto preferred = settingsFolder.getChildFile ("BundleData");
    juce::File found;

    for (int number = 0; number <= maximumAlternatives && found == juce::File(); ++number)
    {
        const auto folder = number == 0 ? preferred
                                        : settingsFolder.getChildFile ("BundleData." + juce::String (number));

        // Skips a name taken by a symbolic link or by something that is not a directory, leaving
        // it untouched.
        if (folder.isSymbolicLink() || (folder.exists() && ! folder.isDirectory()))
            continue;

        // The link test is repeated after creation, so a name that has become a link is not taken.
        // Example: when "BundleData" is a link, "BundleData.1" is created and used.
        if (folder.createDirectory() && folder.isDirectory() && ! folder.isSymbolicLink())
            found = folder;
    }

    // Also noted when no candidate worked; the line then says "no folder".
    if (found != preferred)
        noteLinkOnce (preferred, found);

    return found;
}

} // namespace ambrel
