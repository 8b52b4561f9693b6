#include "app/MainComponent.h"

#include "app/MainWindow.h"
#include "app/ZephyneCommandInvoker.h"
#include "app/ZephyneMenuBarModel.h"
#include "app/ZephyneUI.h"
#include "audio/ZephyneAudioService.h"
#include "services/AppEnvironment.h"
#include "services/PupackManager.h"
#include "services/ZephyneOSCReciever.h"
#include "settings_ui/AudioRecorderEditor.h"
#include "settings_ui/DeviceSelectorFactory.h"
#include "settings_ui/ZephyneOSCRecieverEditor.h"
#include "ui/PngDecodesAhead.h"
#include "ui/WindowSizes.h"

MainComponent::MainComponent (juce::PropertiesFile* settings, ambrel::MainWindow& mainWindow)
    : userSettings (settings)
    , window (mainWindow)
{
    setSize (getDefaultWindowWidth(), getDefaultWindowHeight());

    menuBarModel = std::make_unique<ambrel::ZephyneMenuBarModel>();
    window.setMenuBar (menuBarModel.get(), getLookAndFeel().getDefaultMenuBarHeight());
}

MainComponent::~MainComponent()
{
    cancelPendingUpdate();

    if (audioService != nullptr)
    {
        audioService->onGraphRebuilt = nullptr;
        audioService->onRoutingChanged = nullptr;
        audioService->onStateChanged = nullptr;
    }

    if (ui != nullptr)
    {
        ui->setVisible (false);
        ui.reset();
    }

    // The window's menu bar still points at the model: detach it first.
    window.setMenuBar (nullptr);
    menuBarModel.reset();

    oscReceiver.reset();

    if (commandManager != nullptr && keyListenerOwner != nullptr)
        keyListenerOwner->removeKeyListener (commandManager->getKeyMappings());

    commandManager.reset();
    commandInvoker.reset();

    // The selection view model deletes its open package without telling the engine: the audio
    // service, and the engine with it, must go first.
    audioService.reset();
    pupackManager.reset();
}

void MainComponent::initialiseServices()
{
    jassert (audioService == nullptr); // once only

    // The window has its size: the large pictures decode on worker threads (the background's began
    // with start-up; one begun for the same size is not begun again) while the packages are read,
    // and the panels take them as they are laid out below.
    ambrel::PngDecodesAhead decodesAhead;
    ambrel::ZephyneUI::decodeSkinAhead (decodesAhead, getLocalBounds());

    // The device opens last: it is being made on a worker thread while the rest is built.
    audioService = std::make_unique<ambrel::ZephyneAudioService> (AudioService::DeviceOpening::later);

    ambrel::installDeviceSelectorFactory (*audioService);

    audioService->onGraphRebuilt = [this] { triggerAsyncUpdate(); };
    audioService->onRoutingChanged = [this] { triggerAsyncUpdate(); };
    audioService->onStateChanged = [this] { triggerAsyncUpdate(); };

    pupackManager = std::make_unique<ambrel::PupackManager> (userSettings, audioService.get());

    ui = std::make_unique<ambrel::ZephyneUI> (*audioService, *pupackManager);
    addAndMakeVisible (*ui);
    setOpaque (true);
    setBufferedToImage (false);

    commandInvoker = std::make_unique<ambrel::ZephyneCommandInvoker> (
        *audioService, *pupackManager->getPupackSelectorViewModel(), *ui);

    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    commandManager->registerAllCommandsForTarget (commandInvoker.get());
    commandManager->setFirstCommandTarget (commandInvoker.get());
    keyListenerOwner = getTopLevelComponent();
    keyListenerOwner->addKeyListener (commandManager->getKeyMappings());
    menuBarModel->setCommandManager (commandManager.get());

    oscReceiver = std::make_unique<ambrel::ZephyneOSCReciever>();
    oscReceiver->setCommandInvoker (commandInvoker.get());

    const auto runMode = AppEnvironment::getInstance()->getRunMode();

    if (runMode == RunMode::develop)
        ui->addSettingsPage (std::make_unique<ambrel::AudioRecorderEditor> (*audioService));

    if (runMode != RunMode::normal)
        ui->addSettingsPage (std::make_unique<ambrel::ZephyneOSCRecieverEditor> (*oscReceiver));

    triggerAsyncUpdate();
    resized();
    audioService->openStoredDevice();
}

void MainComponent::resized()
{
    if (ui != nullptr)
        ui->setBounds (0, 0, getWidth(), getHeight());
}

void MainComponent::handleAsyncUpdate()
{
    if (ui != nullptr)
        ui->refreshAll();
}
