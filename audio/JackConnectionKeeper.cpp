#include "audio/JackConnectionKeeper.h"

#include <jack/jack.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <type_traits>

namespace ambrel
{

namespace
{
// The JACK functions the keeper uses, from the library the framework's JACK device loads too.
struct JackLibrary
{
    decltype (&jack_client_open) openClient = nullptr;
    decltype (&jack_client_close) closeClient = nullptr;
    decltype (&jack_get_ports) getPorts = nullptr;
    decltype (&jack_port_by_name) portByName = nullptr;
    decltype (&jack_port_get_all_connections) connectionsOf = nullptr;
    decltype (&jack_port_connected_to) connectedTo = nullptr;
    decltype (&jack_connect) connect = nullptr;
    decltype (&jack_free) release = nullptr;
    decltype (&jack_on_shutdown) onShutdown = nullptr;
    decltype (&jack_get_client_pid) clientPid = nullptr; // not in every JACK
    bool loaded = false;

    static JackLibrary& get()
    {
        static JackLibrary library;
        return library;
    }

private:
    JackLibrary()
    {
        // Never unloaded, as the framework never unloads it.
        void* handle = dlopen ("libjack.so.0", RTLD_LAZY | RTLD_NODELETE);
        if (handle == nullptr)
            handle = dlopen ("libjack.so", RTLD_LAZY | RTLD_NODELETE);
        if (handle == nullptr)
            return;

        const auto find = [handle] (auto& function, const char* name)
        {
            function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (handle, name));
            return function != nullptr;
        };
        loaded = find (openClient, "jack_client_open") && find (closeClient, "jack_client_close")
                 && find (getPorts, "jack_get_ports") && find (portByName, "jack_port_by_name")
                 && find (connectionsOf, "jack_port_get_all_connections")
                 && find (connectedTo, "jack_port_connected_to") && find (connect, "jack_connect")
                 && find (release, "jack_free") && find (onShutdown, "jack_on_shutdown");
        find (clientPid, "jack_get_client_pid");
    }
};

} // namespace

// The keeper's own client, which owns no ports and processes nothing: opened at the first look
// at the ports and kept for the later ones, since opening a client takes tens of milliseconds
// of the message thread; opened anew once its server has gone away.
class JackConnectionKeeper::Client
{
public:
    Client()
        : jack (JackLibrary::get())
    {
    }
    ~Client() { close(); }

    bool open()
    {
        if (handle != nullptr && ! serverGone.load())
            return true;
        close();
        if (! jack.loaded)
            return false;
        jack_status_t status {};
        handle = jack.openClient (JUCE_JACK_CLIENT_NAME "-keeper", JackNoStartServer, &status);
        if (handle == nullptr)
            return false;
        serverGone.store (false);
        jack.onShutdown (handle, &Client::serverShutDown, this);
        return true;
    }

    juce::StringArray names (const char** list) const
    {
        juce::StringArray result;
        if (list != nullptr)
        {
            for (auto** name = list; *name != nullptr; ++name)
                result.add (juce::CharPointer_UTF8 (*name));
            jack.release (list);
        }
        return result;
    }

    juce::StringArray allPorts() const { return names (jack.getPorts (handle, nullptr, nullptr, 0)); }

    juce::StringArray connectionsOf (const juce::String& port) const
    {
        if (auto* p = jack.portByName (handle, port.toRawUTF8()))
            return names (jack.connectionsOf (handle, p));
        return {};
    }

    // The program's own client: the client of the program's name (JACK numbers a second one
    // "Parlune-01") with the device's ports. Where several are there, the one of this process,
    // when the JACK library can tell; otherwise none, rather than another program's.
    juce::String ownClient() const
    {
        const juce::String programName (JUCE_JACK_CLIENT_NAME);
        juce::StringArray candidates;
        for (const auto& port : allPorts())
        {
            const auto name = port.upToFirstOccurrenceOf (":", false, false);
            const auto shortName = port.fromFirstOccurrenceOf (":", false, false);
            const auto numbered =
                name.startsWith (programName + "-")
                && name.fromFirstOccurrenceOf (programName + "-", false, false).containsOnly ("0123456789");
            if ((name == programName || numbered) && (shortName.startsWith ("in_") || shortName.startsWith ("out_")))
                candidates.addIfNotAlreadyThere (name);
        }
        if (candidates.size() == 1)
            return candidates[0];

        if (jack.clientPid != nullptr)
            for (const auto& name : candidates)
                if (jack.clientPid (name.toRawUTF8()) == getpid())
                    return name;
        return {};
    }

    // Connects the two unless either is gone or they are connected already; true when it did.
    bool connect (const juce::String& source, const juce::String& destination) const
    {
        auto* from = jack.portByName (handle, source.toRawUTF8());
        if (from == nullptr || jack.portByName (handle, destination.toRawUTF8()) == nullptr
            || jack.connectedTo (from, destination.toRawUTF8()) != 0)
            return false;
        return jack.connect (handle, source.toRawUTF8(), destination.toRawUTF8()) == 0;
    }

private:
    void close()
    {
        if (handle != nullptr)
            jack.closeClient (handle);
        handle = nullptr;
    }

    // From JACK's own thread.
    static void serverShutDown (void* client) { static_cast<Client*> (client)->serverGone.store (true); }

    JackLibrary& jack;
    jack_client_t* handle = nullptr;
    std::atomic<bool> serverGone { false };
};

JackConnectionKeeper::JackConnectionKeeper()
    : client (std::make_unique<Client>())
{
}

JackConnectionKeeper::~JackConnectionKeeper() { cancelPendingUpdate(); }

void JackConnectionKeeper::record (const juce::StringArray& deviceClients)
{
    // A client that stops again before it got its connections back (JACK's device restarts
    // itself as its ports get connected) has nothing to record yet; the record waits for it.
    if (isUpdatePending())
        return;

    recorded.clear();
    if (! client->open())
        return;
    const auto own = client->ownClient();
    if (own.isEmpty())
        return;

    for (const auto& port : client->allPorts())
    {
        if (port.upToFirstOccurrenceOf (":", false, false) != own)
            continue;
        const auto shortName = port.fromFirstOccurrenceOf (":", false, false);
        for (const auto& other : client->connectionsOf (port))
            if (! deviceClients.contains (other.upToFirstOccurrenceOf (":", false, false)))
                recorded.push_back ({ shortName, other, shortName.startsWith ("in_") });
    }
}

void JackConnectionKeeper::restoreSoon()
{
    if (! recorded.empty())
        triggerAsyncUpdate();
}

void JackConnectionKeeper::handleAsyncUpdate() { restore(); }

int JackConnectionKeeper::restore()
{
    if (recorded.empty() || ! client->open())
        return 0;
    const auto own = client->ownClient();
    if (own.isEmpty())
        return 0;

    int made = 0;
    for (const auto& c : recorded)
    {
        const auto ownPort = own + ":" + c.ownPort;
        if (client->connect (c.ownIsInput ? c.otherPort : ownPort, c.ownIsInput ? ownPort : c.otherPort))
            ++made;
    }
    return made;
}

} // namespace ambrel
