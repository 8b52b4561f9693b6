#pragma once

#include <juce_core/juce_core.h>

namespace ambrel
{

// The folder beside the settings file that the built-in voice models are written out to. The
// library writes into it and the settings migration deletes packages from it, so it must be a
// folder of the program's own: a symbolic link named "BundleData" (to someone's own folder) is
// left as it is, and so is what it leads to, with a note on standard error; a real folder beside
// it ("BundleData.1", up to "BundleData.9") takes its place. Created when missing; File() when no
// such folder can be had.
juce::File bundleDataFolder (const juce::File& settingsFolder);

} // namespace ambrel
