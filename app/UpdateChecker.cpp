/*
 * Checks the version-tracker document for a newer release of this edition and carries the answer
 * to the user. The download yields a document, and findEntry picks this edition's entry from it.
 * UpdateDecision then chooses silence, an up-to-date box or the dialog, and the release notes in
 * the UI language fill the dialog. The dialog's answer either opens the download page or rewrites
 * the skipped version in the UpdateSetup section. Environment carries every collaborator, and each
 * empty member falls back to the application's own.
 */
#include "app/UpdateChecker.h"

#include "ParluneConfig.h"
#include "app/UpdateDecision.h"
#include "platform/WebBrowser.h"
#include "services/AppEnvironment.h"
#include "services/PropertiesFileManager.h"
#include "ui/AboutDialog.h"
#include "ui/UpdateDialog.h"
#include "ui/WebPageOpening.h"

#include <cstdlib>

namespace
{
// The entry of the document that this edition reads.
const char* const updateChannelName = ambrel::aboutEditionLabel;

juce::String sectionName()
{
    return ambrel::PropertiesFileManager::getSectionName (ambrel::PropertiesFileManager::UpdateSetup);
}

// A missing child counts as empty text.
juce::String childText (const juce::XmlElement& element, const char* tag)
{
    if (auto* child = element.getChildByName (tag))
        return child->getAllSubText();

    return {};
}

// Only the first entry with this edition's name counts.
const juce::XmlElement* findEntry (const juce::XmlElement& root)
{
    // The edition name must match the text of the name child exactly.
    for (auto* entry : root.getChildIterator())
        if (childText (*entry, "name") == updateChannelName)
            return entry;

    return nullptr;
}

const juce::XmlElement* findLanguage (const juce::XmlElement& entry, const juce::String& language)
{
    // Matches exactly: notes tagged en-US do not serve a UI language of en.
    for (auto* child : entry.getChildIterator())
        if (child->hasAttribute ("xml:lang") && child->getStringAttribute ("xml:lang") == language)
            return child;

    return nullptr;
}
}

UpdateChecker::Environment UpdateChecker::applicationEnvironment()
{
    Environment environment;
    environment.address = getConfiguredAddress();
    environment.language = AppEnvironment::getInstance()->getUILanguage();
    environment.runningVersion = PARLUNE_VERSION_STRING;
    return environment;
}

juce::String UpdateChecker::getConfiguredAddress()
{
    // A variable that is set but empty still wins and yields an empty address, which the check
    // treats as none configured.
    if (const char* overridden = std::getenv ("PARLUNE_UPDATE_URL"))
        return juce::String::fromUTF8 (overridden);

    return PARLUNE_UPDATE_URL;
}

void UpdateChecker::checkForUpdates (bool manual) { checkForUpdates (manual, applicationEnvironment()); }

void UpdateChecker::checkForUpdates (bool manual, const Environment& environment)
{
    // Null members fall back to the process-wide store and the system browser.
    auto& store = environment.store != nullptr ? *environment.store : *ambrel::PropertiesFileManager::getInstance();
    auto& browser = environment.browser != nullptr ? *environment.browser : platform::systemWebBrowser();

    const auto showMessage =
        [&environment] (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
    {
        if (environment.showMessage)
            environment.showMessage (icon, title, message);
        else
            juce::AlertWindow::showMessageBox (icon, title, message);
    };

    const auto showNetworkError = [&]
    { showMessage (juce::MessageBoxIconType::WarningIcon, TRANS ("VerChk_Error"), TRANS ("VerChk_NetworkError")); };

    // Without a server an offline machine would see a warning at every start; asked for, the
    // check says that this build has none rather than blaming the network.
    if (environment.address.isEmpty())
    {
        if (manual)
            showMessage (juce::MessageBoxIconType::InfoIcon, TRANS ("VerChk_Title"), TRANS ("VerChk_NoUpdateAddress"));
        return;
    }

    const auto download = VersionTrackerDownload::download (environment.address, environment.limits);
    // A failed download shows the warning even on the automatic start-up check.
    if (download.document == nullptr)
    {
        showNetworkError();
        return;
    }

    const auto* entry = findEntry (*download.document);
    // No entry for this edition ends the check silently, even a manual one.
    if (entry == nullptr)
        return;

    const auto current = childText (*entry, "currentVersion");
    const auto decision = UpdateDecision::decide (manual, environment.runningVersion, current,
                                                  childText (*entry, "requiredVersion"), getSkipVersion (store));

    if (decision.action == UpdateDecision::nothing)
        return;

    if (decision.action == UpdateDecision::upToDate)
    {
        showMessage (juce::MessageBoxIconType::InfoIcon, TRANS ("VerChk_Title"), TRANS ("VerChk_UpToDate"));
        return;
    }

    const auto* notes = findLanguage (*entry, environment.language);
    // Missing notes in the UI language are reported to the user as an error; no other language is
    // tried.
    if (notes == nullptr)
    {
        showMessage (juce::MessageBoxIconType::WarningIcon, TRANS ("VerChk_Error"), TRANS ("VerChk_InformationError"));
        return;
    }

    ambrel::UpdateDialog dialog (current, notes->getAllSubText(), notes->getStringAttribute ("info_uri"),
                                 decision.required, decision.skipTicked, &browser);

    const int answer = environment.runDialog ? environment.runDialog (dialog) : dialog.runUntilAnswered();

    // Any answer but 1 rewrites the skip setting: with the box ticked it becomes the offered
    // version, and unticked it goes back to defaultSkipVersion, so an earlier skip is undone.
    if (answer == 1)
        ambrel::openWebPageOrTell (browser, notes->getStringAttribute ("download_uri"));
    else
        setSkipVersion (store, dialog.getContent().isSkipTicked() ? current : juce::String (defaultSkipVersion));
}

juce::String UpdateChecker::getSkipVersion (ambrel::PropertiesFileManager& store)
{
    if (auto* element = store.getSection (sectionName()))
        return element->getStringAttribute ("SkipVersion");

    return defaultSkipVersion;
}

void UpdateChecker::setSkipVersion (ambrel::PropertiesFileManager& store, const juce::String& version)
{
    // The new element replaces the whole section, so any other attribute in it is dropped.
    auto element = std::make_unique<juce::XmlElement> ("UPDATESETUP");
    element->setAttribute ("SkipVersion", version);
    store.setSection (sectionName(), std::move (element));
}

bool UpdateChecker::isDialogShowing() { return ambrel::UpdateDialog::isShowing(); }
