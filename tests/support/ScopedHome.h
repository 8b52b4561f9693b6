#pragma once
// A private HOME for tests that write the settings file or the package library folders.

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport
{

// Unique across the test processes ctest runs side by side.
inline juce::File temporaryFolder (const char* prefix)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile (juce::String (prefix) + "-" + juce::Uuid().toString());
    folder.createDirectory();
    return folder;
}

// Points HOME at a fresh folder, so the settings file and the library folders land there.
class ScopedHome
{
public:
    ScopedHome()
    {
        if (const char* previous = std::getenv ("HOME"))
            oldHome = previous;

        folder = temporaryFolder ("parlune-home-test");
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (oldHome.has_value())
            ::setenv ("HOME", oldHome->c_str(), 1);
        else
            ::unsetenv ("HOME");

        folder.deleteRecursively();
    }

    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

    juce::File folder;

private:
    std::optional<std::string> oldHome;
};

} // namespace testsupport
