#include "services/ZephyneOSCReciever.h"

#include "services/CommandID.h"
#include "services/CommandSink.h"

#include "toolkit/Diagnostics.h"
#include "toolkit/OscMessage.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

namespace
{
struct AddressCommand
{
    const char* address;
    int command;
};

// In the order they are registered and compared.
const AddressCommand addressCommands[] {
    { "/MUTEOFF", CommandID::changeMuteOff },    { "/MUTEON", CommandID::changeMuteOn },
    { "/VOICE1", CommandID::selectModelOrder1 }, { "/VOICE2", CommandID::selectModelOrder2 },
    { "/VOICE3", CommandID::selectModelOrder3 }, { "/VOICE4", CommandID::selectModelOrder4 },
    { "/VOICE5", CommandID::selectModelOrder5 }, { "/VOICE6", CommandID::selectModelOrder6 },
    { "/VOICE7", CommandID::selectModelOrder7 }, { "/VOICE8", CommandID::selectModelOrder8 },
    { "/VOICE9", CommandID::selectModelOrder9 },
};

const char* const sectionTag = "OSCSETUP";

// How long the reading thread waits for a datagram before it looks whether it should stop.
constexpr int pollMilliseconds = 100;

juce::String sectionName() { return PropertiesFileManager::getSectionName (PropertiesFileManager::OSCSetup); }

bool isDottedIPv4 (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, ".", "");

    if (parts.size() != 4)
        return false;

    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789") || part.getIntValue() > 255)
            return false;

    return true;
}
}

ZephyneOSCReciever::Environment ZephyneOSCReciever::applicationEnvironment()
{
    Environment environment;
    environment.runMode = AppEnvironment::getInstance()->getRunMode();
    environment.store = PropertiesFileManager::getInstance();
    return environment;
}

ZephyneOSCReciever::ZephyneOSCReciever (Environment environment)
    : juce::Thread ("Zephyne OSC Reciever")
    , store (environment.store != nullptr ? *environment.store : *PropertiesFileManager::getInstance())
    , runMode (environment.runMode)
    , showError (std::move (environment.showError))
{
    loadProperties();
    store.addListener (this);
}

ZephyneOSCReciever::~ZephyneOSCReciever()
{
    saveProperties();
    store.removeListener (this);

    // The reading thread must stop before the socket it reads is destroyed. The program ends:
    // what still waits then will not be carried out.
    signalThreadShouldExit();
    stopThread (-1);
    dropWaitingCommands();
    disconnect();
}

void ZephyneOSCReciever::connect()
{
    if (runMode == RunMode::normal)
        return;

    disconnect();

    auto fresh = std::make_unique<juce::DatagramSocket>();

    // The socket allows address reuse from its constructor on, which would let it bind a port
    // another program holds.
    fresh->setEnablePortReuse (false);

    if (isValidPortNumber (portNumber) && fresh->bindToPort (portNumber, bindAddress))
    {
        socket = std::move (fresh);
        datagram.resize (orvik::maximumOscDatagram);
        connected = startThread();
    }
    else
    {
        connected = false;
    }

    if (! connected)
    {
        stopReading();
        showConnectionError();
    }
}

bool ZephyneOSCReciever::disconnect()
{
    stopReading();
    connected = false;
    return connected;
}

void ZephyneOSCReciever::stopReading()
{
    signalThreadShouldExit();
    stopThread (-1);
    socket.reset();

    // Commands still waiting go with the connection.
    waitingFifo.reset();
    reportDroppedCommands();
}

void ZephyneOSCReciever::run()
{
    while (! threadShouldExit())
    {
        if (socket->waitUntilReady (true, pollMilliseconds) <= 0)
            continue;

        const int size = socket->read (datagram.data(), (int) datagram.size(), false);
        if (size <= 0)
            continue;

        // Other addresses would only ask for the command that does nothing.
        const int command = commandForDatagram (datagram.data(), (size_t) size);
        if (command < 0 || command == CommandID::noCommand)
            continue;

        // When the queue is full the newest command is the one dropped: those waiting keep
        // their order.
        if (const auto slot = waitingFifo.write (1); slot.blockSize1 > 0)
            waitingCommands[(size_t) slot.startIndex1] = command;
        else
            droppedCommands.fetch_add (1, std::memory_order_relaxed);

        commandWaiting.wake();
    }
}

void ZephyneOSCReciever::performNextCommand()
{
    // After a quit has been asked for, nothing more is carried out; the report comes when the
    // receiver goes.
    if (const auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        messages == nullptr || messages->hasStopMessageBeenSent())
    {
        dropWaitingCommands();
        return;
    }

    int command = -1;
    if (const auto slot = waitingFifo.read (1); slot.blockSize1 > 0)
        command = waitingCommands[(size_t) slot.startIndex1];

    if (command >= 0 && commandSink != nullptr)
        commandSink->performCommand (command);

    // One command per turn of the loop: the next waits for the loop to have looked at its input,
    // its window events and its signals, and to have worked through the messages this one posted.
    if (waitingFifo.getNumReady() > 0)
        commandWaiting.wake();
    else
        reportDroppedCommands();
}

void ZephyneOSCReciever::dropWaitingCommands()
{
    if (const int waiting = waitingFifo.getNumReady(); waiting > 0)
    {
        waitingFifo.finishedRead (waiting);
        droppedCommands.fetch_add ((std::uint64_t) waiting, std::memory_order_relaxed);
    }
}

void ZephyneOSCReciever::reportDroppedCommands()
{
    if (const auto dropped = droppedCommands.exchange (0); dropped > 0)
        orvik::diag::print (orvik::diag::Stream::err, "OSC: %llu commands dropped, %d were already waiting\n",
                            (unsigned long long) dropped, commandQueueCapacity);
}

bool ZephyneOSCReciever::setPortNumber (int port)
{
    if (! isValidPortNumber (port))
        return false;

    portNumber = port;
    saveProperties();
    return true;
}

void ZephyneOSCReciever::setPortAndReconnect (int port)
{
    disconnect();
    setPortNumber (port);
    connect();
}

void ZephyneOSCReciever::setBindAddress (const juce::String& address)
{
    bindAddress = bindAddressOrDefault (address);
    saveProperties();
}

juce::String ZephyneOSCReciever::bindAddressOrDefault (const juce::String& address)
{
    return isDottedIPv4 (address) ? address : juce::String (defaultBindAddress);
}

int ZephyneOSCReciever::commandForAddress (std::string_view address)
{
    for (const auto& entry : addressCommands)
        if (address == entry.address)
            return entry.command;

    return CommandID::noCommand;
}

int ZephyneOSCReciever::commandForDatagram (const void* data, size_t size)
{
    std::string_view address;
    return orvik::readOscMessageAddress (data, size, address) ? commandForAddress (address) : -1;
}

void ZephyneOSCReciever::showConnectionError()
{
    const auto title = TRANS ("OSC_ErrTitle_UDPConnection");
    const auto message = TRANS ("OSC_ErrMsg_UDPConnection") + juce::String (portNumber);
    const auto button = TRANS ("General_OK");

    if (showError)
        showError (title, message, button);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, button);
}

void ZephyneOSCReciever::saveProperties()
{
    auto element = std::make_unique<juce::XmlElement> (sectionTag);
    element->setAttribute ("PortNumber", portNumber);
    element->setAttribute ("BindAddress", bindAddress);
    store.setSection (sectionName(), std::move (element));
}

void ZephyneOSCReciever::loadProperties()
{
    auto* element = store.getSection (sectionName());
    if (element == nullptr)
        return;

    const auto port = element->getIntAttribute ("PortNumber", defaultPortNumber);
    portNumber = isValidPortNumber (port) ? port : defaultPortNumber;
    bindAddress = bindAddressOrDefault (element->getStringAttribute ("BindAddress"));
}

} // namespace ambrel
