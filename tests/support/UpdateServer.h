/*
 * Runs the update_server.py script as a child process that works out of a temporary folder, and
 * builds the version-tracker XML it can serve. The constructor spawns the script with the folder
 * and a port-file path, waits for that file, and reads the port from it. Tests then put bodies in
 * the folder with serve, build URLs with address, and check requests.log in the folder with
 * wasAsked. The destructor stops the process and deletes the folder. trackerDocument is separate:
 * it only builds XML text, which a test passes to serve.
 */
#pragma once
// A stand-in update server on 127.0.0.1 (tests/support/update_server.py), and the version-tracker
// documents it serves.

#include "tests/support/JackTestSupport.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/Waiting.h"

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace testsupport
{

// The local server, stopped by its process id when the test ends.
class UpdateServer
{
public:
    UpdateServer()
    {
        const auto portFile = folder.getChildFile ("port");
        pid = spawn ({ "python3", PARLUNE_SOURCE_DIR "/tests/support/update_server.py",
                       folder.getFullPathName().toStdString(), portFile.getFullPathName().toStdString() });

        // The wait's result is ignored: if the port file never appears, port stays empty and
        // isRunning reports false.
        if (pid > 0)
            (void) waitUntil ("the update server's port", [&portFile] { return portFile.existsAsFile(); });

        port = portFile.loadFileAsString().trim();
    }

    ~UpdateServer()
    {
        stop (pid);
        folder.deleteRecursively();
    }

    juce::String address (const juce::String& path) const { return "http://127.0.0.1:" + port + "/" + path; }

    void serve (const juce::String& name, const juce::String& body) const
    {
        // Replaces any earlier body of that name, written as plain text with "\n" line endings.
        folder.getChildFile (name).replaceWithText (body, false, false, "\n");
    }

    bool isRunning() const { return port.isNotEmpty(); }

    // Whether a request for the path has arrived.
    bool wasAsked (const juce::String& path) const
    {
        // A line must equal "/" + path exactly, so a request carrying a query string or another
        // prefix does not match.
        return juce::StringArray::fromLines (folder.getChildFile ("requests.log").loadFileAsString())
            .contains ("/" + path);
    }

private:
    // Member initialisers run before the constructor body, so the folder exists when its path is
    // handed to the script.
    juce::File folder = temporaryFolder ("parlune-update-server");
    pid_t pid = -1;
    juce::String port;
};

struct Language
{
    const char* code;
    const char* notes;
    const char* info;
    const char* download;
};

// A decoy entry of another edition, this edition's entry, and a later one of the same name that
// must be ignored.
inline juce::String trackerDocument (const juce::String& current, const juce::String& required,
                                     std::initializer_list<Language> languages)
{
    // Children are added in order: decoy, this edition's entry, then the later same-name entry.
    juce::XmlElement root ("versions");

    auto* decoy = root.createNewChildElement ("app");
    decoy->createNewChildElement ("name")->addTextElement ("Other Edition");
    decoy->createNewChildElement ("currentVersion")->addTextElement ("9.9.9");
    decoy->createNewChildElement ("requiredVersion")->addTextElement ("9.9.9");

    auto* entry = root.createNewChildElement ("app");
    entry->createNewChildElement ("name")->addTextElement ("DA Vazid");
    entry->createNewChildElement ("currentVersion")->addTextElement (current);
    entry->createNewChildElement ("requiredVersion")->addTextElement (required);

    for (const auto& language : languages)
    {
        // Each language adds one notes element with its text, and its code and URIs as attributes.
        auto* notes = entry->createNewChildElement ("notes");
        notes->setAttribute ("xml:lang", language.code);
        notes->setAttribute ("info_uri", language.info);
        notes->setAttribute ("download_uri", language.download);
        notes->addTextElement (language.notes);
    }

    auto* later = root.createNewChildElement ("app");
    later->createNewChildElement ("name")->addTextElement ("DA Vazid");
    later->createNewChildElement ("currentVersion")->addTextElement ("8.0.0");
    later->createNewChildElement ("requiredVersion")->addTextElement ("8.0.0");

    return root.toString();
}

} // namespace testsupport
