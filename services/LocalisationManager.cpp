#include "services/LocalisationManager.h"

std::atomic<LocalisationManager*> LocalisationManager::instance { nullptr };

namespace
{
juce::CriticalSection& instanceLock()
{
    static juce::CriticalSection lock;
    return lock;
}

bool creatingInstance = false;
}

LocalisationManager::LocalisationManager (ResourceTable table)
    : resources (std::move (table))
{
    loadTranslations();
}

LocalisationManager::~LocalisationManager() { clear(); }

LocalisationManager* LocalisationManager::getInstance()
{
    if (auto* existing = instance.load (std::memory_order_acquire))
        return existing;

    const juce::ScopedLock sl (instanceLock());

    if (auto* existing = instance.load (std::memory_order_relaxed))
        return existing;

    if (creatingInstance)
    {
        jassertfalse; // asked for from inside its own construction
        return nullptr;
    }

    creatingInstance = true;
    auto* created = new LocalisationManager();
    creatingInstance = false;

    instance.store (created, std::memory_order_release);
    return created;
}

void LocalisationManager::deleteInstance()
{
    const juce::ScopedLock sl (instanceLock());
    delete instance.exchange (nullptr, std::memory_order_acq_rel);
}

void LocalisationManager::loadTranslations()
{
    clear();

    if (! resources.canFetch())
        return;

    for (int index : scanBySuffix (resources, ".tra"))
    {
        int size = 0;
        const char* data = resources.fetch (index, size);

        auto text = (data != nullptr && size > 0) ? juce::String::fromUTF8 (data, size) : juce::String();
        translations.add (new juce::LocalisedStrings (text, true));
    }
}

void LocalisationManager::setLanguage (const juce::String& languageCode)
{
    for (auto* table : translations)
        for (auto& code : table->getCountryCodes())
            if (code == languageCode)
                juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (*table));
}

void LocalisationManager::clear() { translations.clear(); }
