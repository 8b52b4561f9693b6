/*
 * Loads every ".tra" entry of a resource table as a translation table and installs a copy of the
 * one matching a language code as the current JUCE mappings. loadTranslations runs on
 * construction; setLanguage reads only what it loaded.
 */
#include "services/LocalisationManager.h"

#include "services/LazySingleton.h"

LocalisationManager::LocalisationManager (ResourceTable table)
    : resources (std::move (table))
{
    loadTranslations();
}

LocalisationManager::~LocalisationManager() { clear(); }

LocalisationManager* LocalisationManager::getInstance() { return LazySingleton<LocalisationManager>::get(); }

void LocalisationManager::deleteInstance() { LazySingleton<LocalisationManager>::reset(); }

void LocalisationManager::loadTranslations()
{
    // Cleared first, so loading again replaces the tables instead of adding to them.
    clear();

    if (! resources.canFetch())
        return;

    for (int index : scanBySuffix (resources, ".tra"))
    {
        int size = 0;
        const char* data = resources.fetch (index, size);

        // A missing or empty entry still adds a table, built from empty text.
        auto text = (data != nullptr && size > 0) ? juce::String::fromUTF8 (data, size) : juce::String();
        translations.add (new juce::LocalisedStrings (text, true));
    }
}

void LocalisationManager::setLanguage (const juce::String& languageCode)
{
    // When several tables list the code, each match replaces the one before it and the last wins;
    // with no match, the current mappings stay as they are.
    for (auto* table : translations)
        for (auto& code : table->getCountryCodes())
            if (code == languageCode)
                juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (*table));
}

void LocalisationManager::clear() { translations.clear(); }
