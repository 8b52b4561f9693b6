#pragma once

#include "services/AppEnvironment.h"
#include "services/PropertiesFileManager.h"

#include "platform/EventLoopWakeup.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace ambrel
{

class CommandSink;

// Remote control over OSC: "/VOICE1" to "/VOICE9", "/MUTEON" and "/MUTEOFF" become commands of
// the command sink. Bound to the loopback address unless the stored bind address widens it; only
// the OSC settings page connects it, and never in the normal run mode.
// "Reciever" (sic): the class's name as it has always been spelt; keep it.
//
// While connected, a thread of its own ("Zephyne OSC Reciever") reads the socket and checks every
// datagram in full before it looks at the address (any local program can send them); malformed
// ones are dropped. Every command is handed to the message thread, in the order it arrived,
// through a queue of commandQueueCapacity entries; commands that find it full are dropped and
// counted, and the count is reported in one diagnostic line once the queue has been worked
// through, so a flood queues bounded work. The message thread carries out one command per turn
// of its loop, so input, window events and a quit are never held up behind the queue. Once a
// quit has been asked for, the commands still waiting are dropped and counted as well.
// Everything else, the commands included, runs on the message thread.
class ZephyneOSCReciever : public PropertiesFileManager::Listener, private juce::Thread
{
public:
    static constexpr int defaultPortNumber = 53800;
    static constexpr int commandQueueCapacity = 256;
    static constexpr const char* defaultBindAddress = "127.0.0.1";

    using ErrorPresenter =
        std::function<void (const juce::String& title, const juce::String& message, const juce::String& button)>;

    // What the receiver takes from the rest of the application; tests supply their own.
    struct Environment
    {
        RunMode runMode = RunMode::normal;
        PropertiesFileManager* store = nullptr; // null: the process-wide store
        ErrorPresenter showError;               // empty: the framework's non-blocking warning box
    };

    static Environment applicationEnvironment();

    explicit ZephyneOSCReciever (Environment environment = applicationEnvironment());
    ~ZephyneOSCReciever() override;

    // Not owned; messages arriving without one are dropped.
    void setCommandInvoker (CommandSink* sink) noexcept { commandSink = sink; }

    // Binds a fresh socket to the port on the bind address and starts receiving; shows the
    // connection error when that fails. Does nothing in the normal run mode.
    void connect();

    // Stops receiving and closes the socket; answers the new connected flag.
    bool disconnect();
    bool isConnected() const noexcept { return connected; }

    int getPortNumber() const noexcept { return portNumber; }

    // Stores and saves a port of 1 to 65535 without reconnecting; false (and nothing changes)
    // for any other number.
    bool setPortNumber (int port);
    void setPortAndReconnect (int port);

    juce::String getBindAddress() const { return bindAddress; }

    // Stores and saves the address as bindAddressOrDefault gives it; takes effect at the next
    // connection.
    void setBindAddress (const juce::String& address);

    // A dotted IPv4 address as it is, anything else the loopback address.
    static juce::String bindAddressOrDefault (const juce::String& address);
    static bool isValidPortNumber (int port) noexcept { return port >= 1 && port <= 65535; }

    // The command an address stands for: exact, case-sensitive, CommandID::noCommand otherwise.
    static int commandForAddress (std::string_view address);

    // The command a datagram asks for: CommandID::noCommand for a well-formed message with any
    // other address, -1 for anything malformed (which is dropped).
    static int commandForDatagram (const void* data, size_t size);

    void showConnectionError();

    void saveProperties() override;
    void loadProperties();

private:
    void run() override;
    void performNextCommand();
    void dropWaitingCommands();
    void stopReading();
    void reportDroppedCommands();

    PropertiesFileManager& store;
    RunMode runMode;
    ErrorPresenter showError;

    CommandSink* commandSink = nullptr;
    int portNumber = defaultPortNumber;
    juce::String bindAddress { defaultBindAddress };
    bool connected = false;

    // Read by the thread while connected; it stops before the socket goes.
    std::unique_ptr<juce::DatagramSocket> socket;
    std::vector<char> datagram;

    // Commands waiting for the message thread: written by the reading thread only, read by the
    // message thread only. The fifo keeps one slot free, hence the one more.
    juce::AbstractFifo waitingFifo { commandQueueCapacity + 1 };
    std::array<int, commandQueueCapacity + 1> waitingCommands {};
    // Commands that found the queue full, since the last report.
    std::atomic<std::uint64_t> droppedCommands { 0 };

    // Told by the reading thread whenever a command waits.
    platform::EventLoopWakeup commandWaiting { [this] { performNextCommand(); } };

    JUCE_DECLARE_NON_COPYABLE (ZephyneOSCReciever)
};

} // namespace ambrel
