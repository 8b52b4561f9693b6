// Remote control against what any local program can send: commands sent together, malformed
// datagrams, addresses that are no UTF-8, and floods; the receiver in process, and the program
// itself under a flood.
#include "services/CommandID.h"
#include "services/ZephyneOSCReciever.h"

#include "platform/EventLoopWakeup.h"

#include "tests/support/CapturedDiagnostics.h"
#include "tests/support/OscDatagrams.h"
#include "tests/support/RemoteControlProgram.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

using namespace testsupport;

namespace
{
// A datagram and the command it asks for: -1 for none (malformed, or another address).
struct Datagram
{
    std::string bytes;
    int command;
};

// Datagrams of every kind, from a fixed seed: commands, other addresses, addresses that are no
// UTF-8, malformed and cut-off messages, bundles and noise.
std::vector<Datagram> flood (size_t count)
{
    std::mt19937 random (25);
    const Datagram kinds[] = {
        { oscMessage ("/VOICE1"), CommandID::selectModelOrder1 },
        { oscMessage ("/MUTEON", "i"), CommandID::changeMuteOn },
        { oscMessage ("/MUTEOFF", "sf"), CommandID::changeMuteOff },
        { oscMessage ("/VOICE[1-9]"), -1 },
        { oscMessage ("/\xc0\xaf\xc0\xaf"), -1 },
        { oscMessage ("/\xed\xa0\x80/\xff\xfe"), -1 },
        { oscMessage ("/VOICE\xe2\x82"), -1 },
        { oscMessage ("/VOICE3", "b").substr (0, 16), -1 },
        { oscMessage ("#bundle") + std::string (8, '\0') + oscMessage ("/VOICE9"), -1 },
        { "/VOICE4", -1 },
    };
    std::vector<Datagram> datagrams;
    for (size_t i = 0; i < count; ++i)
    {
        if (random() % 8 == 0)
        {
            std::string noise (1 + random() % 96, '\0');
            for (auto& b : noise)
                b = char (random());
            datagrams.push_back ({ noise, -1 });
        }
        else
        {
            datagrams.push_back (kinds[random() % std::size (kinds)]);
        }
    }
    return datagrams;
}

std::vector<int> commandsIn (const std::vector<Datagram>& datagrams)
{
    std::vector<int> commands;
    for (const auto& d : datagrams)
        if (d.command >= 0)
            commands.push_back (d.command);
    return commands;
}

// A receiver in the client mode, connected on a free port, handing its commands to a recording
// sink.
struct ConnectedReceiver
{
    ConnectedReceiver()
    {
        receiver.setCommandInvoker (&sink);
        EXPECT_TRUE (receiver.setPortNumber (port));
        receiver.connect();
    }

    static ambrel::ZephyneOSCReciever::Environment environmentFor (ambrel::PropertiesFileManager& store)
    {
        ambrel::ZephyneOSCReciever::Environment environment;
        environment.runMode = RunMode::client;
        environment.store = &store;
        environment.showError = [] (const juce::String&, const juce::String&, const juce::String&) {};
        return environment;
    }

    void send (const std::string& datagram) { sendDatagram (sender, port, datagram); }

    ::testing::AssertionResult sendAll (const std::vector<Datagram>& datagrams)
    {
        std::vector<std::string> bytes;
        for (const auto& d : datagrams)
            bytes.push_back (d.bytes);
        return sendAllRead (sender, port, bytes);
    }

    ambrel::PropertiesFileManager store;
    ambrel::ZephyneOSCReciever receiver { environmentFor (store) };
    RecordingSink sink;
    const int port = freeUdpPort();
    juce::DatagramSocket sender;
};

// The diagnostic lines that report commands dropped.
std::vector<std::string> dropReports (CapturedDiagnostics& diagnostics)
{
    std::vector<std::string> reports;
    for (const auto& line : diagnostics.err)
        if (line.rfind ("OSC:", 0) == 0)
            reports.push_back (line);
    return reports;
}

// The commands the program's drop lines count together; -1 for a line of the receiver's in another
// form.
long droppedInOutput (const juce::String& output)
{
    const std::regex line ("OSC: ([0-9]+) commands dropped, "
                           + std::to_string (ambrel::ZephyneOSCReciever::commandQueueCapacity)
                           + " were already waiting");
    long dropped = 0;
    for (const auto& text : juce::StringArray::fromLines (output))
    {
        if (! text.startsWith ("OSC:"))
            continue;
        std::smatch match;
        const auto bytes = text.toStdString();
        if (! std::regex_match (bytes, match, line))
            return -1;
        dropped += std::stol (match[1]);
    }
    return dropped;
}

// "/VOICE1" to "/VOICE9" in turn.
std::string voiceCommand (size_t index) { return oscMessage (("/VOICE" + std::to_string (1 + index % 9)).c_str()); }

// How a user asks the program to end.
enum class Quit
{
    bySignal,
    byCloseButton
};

void requestQuit (ClientModeProgram& program, Quit quit)
{
    if (quit == Quit::bySignal)
        program.parlune->signal (SIGTERM);
    else
        program.machine.x.requestClose (program.window);
}

// Waits for the program to end after a quit request; the milliseconds it took, and its exit code.
std::pair<long, std::optional<int>> timeToEnd (ClientModeProgram& program, std::chrono::steady_clock::time_point asked)
{
    // The pointer moves meanwhile: see XSession::movePointer.
    waitUntil (
        "the program to end", [&] { return ! program.parlune->isRunning(); }, generousMs,
        [&]
        {
            program.machine.x.movePointer (program.window);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        });
    const auto ended = std::chrono::steady_clock::now();
    return { (long) std::chrono::duration_cast<std::chrono::milliseconds> (ended - asked).count(),
             program.parlune->waitForExit (0) };
}

// A quit is prompt however many commands wait: a bound that shows a program held up behind them
// (each voice change costs the message thread milliseconds), with room for a loaded machine. A
// sanitized program runs everything, its shutdown included, some times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr long promptQuitMs = 3000;
#else
constexpr long promptQuitMs = 1000;
#endif

std::string dropReport (size_t dropped)
{
    return "OSC: " + std::to_string (dropped) + " commands dropped, "
           + std::to_string (ambrel::ZephyneOSCReciever::commandQueueCapacity) + " were already waiting\n";
}
} // namespace

// Commands sent together, 200 bursts of "/MUTEON" and a "/VOICEn" with no pause between them,
// all reach the command sink in the order they were sent.
TEST (RemoteControlInputs, CommandsSentTogetherAllArriveInTheirOrder)
{
    ConnectedReceiver rig;
    ASSERT_TRUE (rig.receiver.isConnected());

    std::vector<int> sent;
    for (int burst = 0; burst < 200; ++burst)
        for (int command : { (int) CommandID::changeMuteOn, CommandID::selectModelOrder1 + burst % 9 })
            sent.push_back (command);

    // From a thread of its own while the message loop runs, as from another program. Between
    // bursts it waits only for the socket's queue to be read, never for a command to be performed.
    bool socketKeptUp = true;
    std::thread sender (
        [&]
        {
            juce::DatagramSocket socket;
            for (int burst = 0; burst < 200; ++burst)
            {
                sendDatagram (socket, rig.port, oscMessage ("/MUTEON"));
                sendDatagram (socket, rig.port, oscMessage (("/VOICE" + std::to_string (1 + burst % 9)).c_str()));
                socketKeptUp = socketKeptUp && drained (rig.port);
            }
        });

    const auto arrived = pumpUntil ("every command sent", [&] { return rig.sink.commands.size() >= sent.size(); });
    sender.join();
    ASSERT_TRUE (socketKeptUp);
    ASSERT_TRUE (arrived);
    pump (50);
    EXPECT_EQ (rig.sink.commands, sent);
}

// While the message thread is busy, a flood fills the queue: the first commands wait there in
// their order, the rest are dropped and counted in one diagnostic line, and neither a quit request
// posted meanwhile nor input on another descriptor (the window's, the signals') is held up behind
// the waiting ones. Disconnecting (as quitting does) with
// a full queue drops what waits. Nothing malformed ever gets through.
TEST (RemoteControlInputs, AFloodWhileTheProgramIsBusyKeepsTheFirstCommandsAndCountsTheRest)
{
    constexpr size_t capacity = ambrel::ZephyneOSCReciever::commandQueueCapacity;
    CapturedDiagnostics diagnostics;
    ConnectedReceiver rig;
    ASSERT_TRUE (rig.receiver.isConnected());

    // The message loop does not run while the datagrams arrive, as when the program is busy.
    const auto datagrams = flood (4000);
    const auto sent = commandsIn (datagrams);
    ASSERT_GT (sent.size(), capacity);
    ASSERT_TRUE (rig.sendAll (datagrams));

    size_t performedBeforeQuit = 0;
    bool quitRan = false;
    juce::MessageManager::callAsync (
        [&]
        {
            performedBeforeQuit = rig.sink.commands.size();
            quitRan = true;
        });
    int performedWhenInputRead = -1;
    platform::EventLoopWakeup input ([&] { performedWhenInputRead = (int) rig.sink.commands.size(); });
    input.wake();

    ASSERT_TRUE (pumpUntil ("the waiting commands", [&] { return rig.sink.commands.size() >= capacity; }));
    pump (50);
    EXPECT_EQ (rig.sink.commands, std::vector<int> (sent.begin(), sent.begin() + (long) capacity));
    EXPECT_TRUE (quitRan);
    EXPECT_LE (performedBeforeQuit, 1u);
    EXPECT_GE (performedWhenInputRead, 0);
    EXPECT_LE (performedWhenInputRead, 1);
    EXPECT_EQ (dropReports (diagnostics), std::vector<std::string> { dropReport (sent.size() - capacity) });

    // Full again, then disconnected: what waited goes with the connection, and the report comes.
    diagnostics.err.clear();
    rig.sink.commands.clear();
    ASSERT_TRUE (rig.sendAll (datagrams));
    EXPECT_FALSE (rig.receiver.disconnect());
    pump (100);
    EXPECT_TRUE (rig.sink.commands.empty());
    EXPECT_EQ (dropReports (diagnostics), std::vector<std::string> { dropReport (sent.size() - capacity) });

    // Malformed datagrams on their own: none acts, and the receiver goes on.
    rig.receiver.connect();
    ASSERT_TRUE (rig.receiver.isConnected());
    for (const auto& datagram : flood (5000))
        if (datagram.command < 0)
            rig.send (datagram.bytes);
    ASSERT_TRUE (drained (rig.port));
    pump (50);
    EXPECT_TRUE (rig.sink.commands.empty());

    rig.send (oscMessage ("/MUTEOFF"));
    ASSERT_TRUE (pumpUntil ("the command after the malformed ones", [&] { return ! rig.sink.commands.empty(); }));
    EXPECT_EQ (rig.sink.commands, std::vector<int> { CommandID::changeMuteOff });
}

// The program in the client mode with its receiver connected, flooded with 50,000 datagrams of
// every kind: it keeps working, works through the commands the flood left waiting and obeys one
// sent after them, and quits cleanly.
TEST (RemoteControlInputs, AfterAFloodTheProgramObeysAndQuits)
{
    ClientModeProgram program;
    ASSERT_TRUE (program.isReady());
    ASSERT_TRUE (program.start()) << program.parlune->output();
    auto& parlune = *program.parlune;
    const int port = program.port;
    ASSERT_TRUE (connectFromOscPage (program.machine.x, program.window, port));

    juce::DatagramSocket sender;
    for (const auto& datagram : flood (50000))
        sendDatagram (sender, port, datagram.bytes);
    ASSERT_TRUE (drained (port));

    const auto chosenInSlotA = [&]
    {
        auto saved = readSettingsSections (program.machine.settings());
        auto* slots = saved["PupackSelectorSlotForDevelop"].get();
        auto* slotA = slots != nullptr ? slots->getChildByName ("SLOT_A") : nullptr;
        return slotA != nullptr ? slotA->getStringAttribute ("Identifier") : juce::String();
    };

    // "/VOICE2" finds room once the waiting commands are done; until then it is dropped, so it
    // goes again. Each Ctrl+, opens or closes the settings panel, which writes the settings.
    EXPECT_TRUE (waitUntil (
        "the second model chosen by /VOICE2 after the flood", [&] { return chosenInSlotA() == "brindlelow"; },
        generousMs,
        [&]
        {
            sendDatagram (sender, port, oscMessage ("/VOICE2"));
            pressKeys (program.window, "ctrl+comma");
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
        }));

    const auto quitRequested = juce::Time::getMillisecondCounter();
    parlune.signal (SIGTERM);
    EXPECT_EQ (parlune.waitForExit (generousMs), 0) << parlune.output();
    std::cout << "quit " << juce::Time::getMillisecondCounter() - quitRequested << " ms after the flood\n";
    EXPECT_EQ (chosenInSlotA(), "brindlelow");
}

// 1000 "/VOICE" commands in a burst, then a quit at once, by SIGTERM or by the window's close
// button: the program does not work through the waiting commands first. It saves and ends within
// a second of the request, and what it did not carry out is counted in its drop lines.
TEST (RemoteControlInputs, ABurstOfVoiceCommandsHoldsUpNoQuit)
{
    for (const auto quit : { Quit::bySignal, Quit::byCloseButton })
    {
        SCOPED_TRACE (quit == Quit::bySignal ? "SIGTERM" : "the close button");
        ClientModeProgram program;
        ASSERT_TRUE (program.isReady());
        ASSERT_TRUE (program.start()) << program.parlune->output();
        ASSERT_TRUE (connectFromOscPage (program.machine.x, program.window, program.port));

        std::vector<std::string> burst;
        for (size_t i = 0; i < 1000; ++i)
            burst.push_back (voiceCommand (i));
        juce::DatagramSocket sender;
        ASSERT_TRUE (sendAllRead (sender, program.port, burst));

        const auto settings = std::filesystem::path (program.machine.settings().getFullPathName().toStdString());
        const auto savedBefore = std::filesystem::file_time_type::clock::now();
        const auto asked = std::chrono::steady_clock::now();
        requestQuit (program, quit);
        const auto [milliseconds, exitCode] = timeToEnd (program, asked);
        std::cout << "ended " << milliseconds << " ms after the request\n";

        EXPECT_LE (milliseconds, promptQuitMs);
        EXPECT_EQ (exitCode, 0) << program.parlune->output();
        EXPECT_GE (std::filesystem::last_write_time (settings), savedBefore) << "the settings were not saved";
        const auto dropped = droppedInOutput (program.parlune->output());
        EXPECT_GE (dropped, 0) << program.parlune->output();
        EXPECT_LE (dropped, (long) burst.size());
    }
}

// "/VOICE" commands at 50 a second, without end: the window keeps answering. A key typed into it
// takes effect while the commands go on (the settings panel closes), and so does its close button.
TEST (RemoteControlInputs, VoiceCommandsWithoutEndLeaveTheWindowAnswering)
{
    ClientModeProgram program;
    ASSERT_TRUE (program.isReady());
    ASSERT_TRUE (program.start()) << program.parlune->output();
    auto& x = program.machine.x;
    const auto window = program.window;
    ASSERT_TRUE (connectFromOscPage (x, window, program.port));

    std::atomic<bool> sending { true };
    std::thread stream (
        [&]
        {
            juce::DatagramSocket sender;
            for (size_t i = 0; sending; ++i)
            {
                sendDatagram (sender, program.port, voiceCommand (i));
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
        });
    struct StopSending
    {
        ~StopSending()
        {
            flag = false;
            thread.join();
        }
        std::atomic<bool>& flag;
        std::thread& thread;
    } stopSending { sending, stream };

    // The settings panel stays open on the OSC page; the voice changes beneath it do not show
    // through where its Connect button is: once the click's own repaint is done (late, on a busy
    // machine), the button holds still for half a second while the commands go on.
    std::this_thread::sleep_for (std::chrono::seconds (1));
    const auto button = oscConnectButton (x, window);
    juce::Image withPanel;
    ASSERT_TRUE (waitUntil ("the Connect button to hold still for half a second during the commands",
                            [&]
                            {
                                const auto before = x.capture (window);
                                std::this_thread::sleep_for (std::chrono::milliseconds (500));
                                if (changedAt (x, window, before, button))
                                    return false;
                                withPanel = before;
                                return true;
                            }))
        << "the panel does not hide the voice changes";

    ASSERT_TRUE (pressKeys (window, "ctrl+comma"));
    EXPECT_TRUE (waitMovingPointer (x, window, "the settings panel to close, after Ctrl+, during the commands",
                                    [&] { return changedAt (x, window, withPanel, button); }));

    const auto asked = std::chrono::steady_clock::now();
    requestQuit (program, Quit::byCloseButton);
    const auto [milliseconds, exitCode] = timeToEnd (program, asked);
    std::cout << "ended " << milliseconds << " ms after the request\n";
    EXPECT_LE (milliseconds, promptQuitMs);
    EXPECT_EQ (exitCode, 0) << program.parlune->output();
}
