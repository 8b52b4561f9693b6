#pragma once

#include "services/AppEnvironment.h"
#include "services/PropertiesFileManager.h"

#include <juce_osc/juce_osc.h>

#include <functional>
#include <memory>

namespace ambrel
{

class CommandSink;

// Remote control over OSC: "/VOICE1" to "/VOICE9", "/MUTEON" and "/MUTEOFF" become commands of
// the command sink. Bound to the loopback address unless the stored bind address widens it; only
// the OSC settings page connects it, and never in the normal run mode. Message thread only.
// "Reciever" (sic): the class's name as it has always been spelt; keep it.
class ZephyneOSCReciever : public juce::OSCReceiver,
                           public juce::OSCReceiver::ListenerWithOSCAddress<juce::OSCReceiver::MessageLoopCallback>,
                           public PropertiesFileManager::Listener
{
public:
    static constexpr int defaultPortNumber = 53800;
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
    static int commandForAddress (const juce::String& address);

    void showConnectionError();

    void saveProperties() override;
    void loadProperties();

    void oscMessageReceived (const juce::OSCMessage& message) override;

private:
    PropertiesFileManager& store;
    RunMode runMode;
    ErrorPresenter showError;

    CommandSink* commandSink = nullptr;
    int portNumber = defaultPortNumber;
    juce::String bindAddress { defaultBindAddress };
    bool connected = false;

    // The framework's receiver reads from it but does not own it: disconnect before it goes.
    std::unique_ptr<juce::DatagramSocket> socket;

    JUCE_DECLARE_NON_COPYABLE (ZephyneOSCReciever)
};

} // namespace ambrel
