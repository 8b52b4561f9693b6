#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ambrel
{
class DeviceScansAhead;
class LookAndFeel_Zephyne;
class MainWindow;
}

namespace platform
{
class TerminationRequest;
}

class DiagnosticsDrain;

// The process's application object: brings the process-wide services to life in order before
// the main window, and takes everything down again in order, saving the settings. One instance
// per machine. Message thread only.
class ZephynePCApplication : public juce::JUCEApplication
{
public:
    ZephynePCApplication();
    ~ZephynePCApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;

    // The running window is not brought forward.
    void anotherInstanceStarted (const juce::String&) override {}

    // During start-up the request waits until start-up has ended: a quit message would end the
    // modal loop of whatever dialog start-up shows, as if it had been answered.
    void systemRequestedQuit() override;

    // Never called on Linux; the saves when the window loses focus and at quit cover a suspend.
    void suspended() override;

    // "Parlune/Parlune.settings" in the user's configuration folder.
    static juce::File getSettingsFile();

private:
    // False, with a line on standard error, when the program cannot run here at all.
    static bool canRunHere();
    void startUp();
    void finishStartUp();

    bool startingUp = false;
    bool quitAfterStartUp = false;

    std::unique_ptr<juce::PropertiesFile> settingsFile;
    std::unique_ptr<ambrel::MainWindow> mainWindow;
    std::unique_ptr<ambrel::LookAndFeel_Zephyne> lookAndFeel;
    std::unique_ptr<platform::TerminationRequest> terminationRequest;
    std::unique_ptr<ambrel::DeviceScansAhead> deviceScans; // until the audio service takes them
    std::unique_ptr<DiagnosticsDrain> diagnosticsDrain;
};
