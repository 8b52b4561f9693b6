#pragma once

#include "services/PupackInstallType.h"

#include <juce_core/juce_core.h>

#include <memory>

class Pupack;

// One listed voice-model package: the texts and values of the package, read once when listed.
class PupackInfo
{
public:
    PupackInfo (const Pupack& package, const juce::String& languageCode, PupackInstallType type);

    // Opens the package anew from its file; the caller checks its error.
    std::unique_ptr<Pupack> openPupack() const;

    juce::String identifier;
    juce::String targetIdentifier;
    juce::String narratorIdentifier;
    juce::String title;
    juce::String narrator;
    juce::String target;
    juce::String description;
    juce::String filePath;
    juce::String language;
    double version = 0.0;
    double formatVersion = 0.0;
    double pitch = 0.0;
    double volume = 0.0;
    PupackInstallType installType = pupackBundled;
};
