#pragma once

#include "resources/EmbeddedResources.h"

#include <juce_core/juce_core.h>

// The translation tables of the embedded ".tra" files; installs one as the framework's
// current mappings, after which every text comes through juce::translate.
class LocalisationManager
{
public:
    explicit LocalisationManager (ResourceTable resources = embeddedResources());
    ~LocalisationManager();

    // Created on first use from any thread; deleted by the application at shutdown.
    static LocalisationManager* getInstance();
    static void deleteInstance();

    void loadTranslations();
    void setLanguage (const juce::String& languageCode);
    void clear();

    const juce::OwnedArray<juce::LocalisedStrings>& getTranslations() const noexcept { return translations; }

private:
    ResourceTable resources;
    juce::OwnedArray<juce::LocalisedStrings> translations;

    JUCE_DECLARE_NON_COPYABLE (LocalisationManager)
};
