#pragma once
// The settings file in HOME attached to the application's settings store for the scope, as the
// application keeps it; saved and detached when the scope ends, also when a test stops early.

#include "services/PropertiesFileManager.h"

#include <juce_data_structures/juce_data_structures.h>

namespace testsupport
{

class ScopedSettingsFile
{
public:
    ScopedSettingsFile()
        : file (ambrel::PropertiesFileManager::getDefaultSettingsFile(),
                ambrel::PropertiesFileManager::getSettingsFileOptions())
    {
        store().setPropertiesFile (&file);
        store().loadSettings();
    }

    ~ScopedSettingsFile()
    {
        store().saveSettings();
        store().setPropertiesFile (nullptr);
    }

    ScopedSettingsFile (const ScopedSettingsFile&) = delete;
    ScopedSettingsFile& operator= (const ScopedSettingsFile&) = delete;

    static ambrel::PropertiesFileManager& store() { return *ambrel::PropertiesFileManager::getInstance(); }

    juce::PropertiesFile file;
};

} // namespace testsupport
