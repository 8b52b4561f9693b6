#pragma once
// The application's audio path on a fake card, driven by its commands as the keys and the
// remote control drive it: the command invoker, the selection with the built-in packages, the
// audio service and its graph.

#include "app/ZephyneCommandInvoker.h"
#include "audio/ZephyneAudioService.h"
#include "services/CommandID.h"
#include "services/PupackManager.h"
#include "services/PupackSelectorViewModel.h"

#include "tests/support/PupackTestSupport.h"
#include "tests/support/ScopedSettingsFile.h"
#include "tests/support/ServiceOnFakeDevice.h"
#include "tests/support/StandInUIHost.h"

#include <memory>

namespace testsupport
{

// In the client run mode; processorValues: a stored PROCESSORSETUP element, as in
// ServiceOnFakeDevice.
struct CommandedAudioPath
{
    explicit CommandedAudioPath (const char* processorValues = nullptr)
        : card (fourInTwoOutCard(), processorValues)
    {
        ambrel::PupackManager::Environment environment;
        environment.runMode = RunMode::client;
        environment.language = "en";
        environment.resources = embeddedResources();
        environment.store = &settings.store();
        environment.alerts = &alerts;
        library = std::make_unique<ambrel::PupackManager> (&settings.file, &card.service, environment);
        selector().rebuildItems();

        ambrel::ZephyneCommandInvoker::Environment commands;
        commands.runMode = RunMode::client;
        invoker = std::make_unique<ambrel::ZephyneCommandInvoker> (card.service, selector(), host, commands);
    }

    ambrel::PupackSelectorViewModel& selector() { return *library->getPupackSelectorViewModel(); }
    void perform (int command) { invoker->performCommand (command); }

    ScopedSettingsFile settings;
    ServiceOnFakeDevice card;
    RecordingAlerts alerts;
    std::unique_ptr<ambrel::PupackManager> library;
    StandInUIHost host;
    std::unique_ptr<ambrel::ZephyneCommandInvoker> invoker;
};

} // namespace testsupport
