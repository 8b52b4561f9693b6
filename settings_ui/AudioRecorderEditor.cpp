/*
 * Shows and edits the folder where the audio service saves recordings, together with the name the
 * next recording file would get. Choosing a folder goes through the folderChooser hook; a chosen
 * folder is handed to the service and the labels are then read back from it, so they always show
 * the service's state. Layout and fonts come from the shared settings page grid.
 */
#include "settings_ui/AudioRecorderEditor.h"

#include "settings_ui/SettingsPageGrid.h"

#include "audio/ZephyneAudioService.h"

namespace ambrel
{

AudioRecorderEditor::AudioRecorderEditor (ZephyneAudioService& service)
    : audioService (service)
{
    SettingsPageGrid::setUpTitle (title, "SettingUI_Recorder");
    SettingsPageGrid::setUpCaption (folderCaption, "Recording_SaveDirectory");
    SettingsPageGrid::setUpField (folderField, "Folder Field");
    folderField.setMinimumHorizontalScale (1.0f); // a long path ends in an ellipsis, not squeezed

    browseButton.setName ("Browse Button");
    browseButton.setButtonText (TRANS ("Recording_Browse"));
    browseButton.onClick = [this] { browseSaveDirectory(); };

    fileNameLine.setName ("File Name Line");
    fileNameLine.setJustificationType (juce::Justification::centred);

    for (auto* child :
         std::initializer_list<juce::Component*> { &title, &folderCaption, &folderField, &browseButton, &fileNameLine })
        addAndMakeVisible (child);

    updateLabels();
}

void AudioRecorderEditor::updateLabels()
{
    // Both lines are read back from the service, so after a change they show what the service
    // stored.
    folderField.setText (audioService.getRecordingDirectory().getFullPathName(), juce::dontSendNotification);
    // The file name is created at call time, so it is only current as of the last updateLabels.
    fileNameLine.setText (TRANS ("Recording_OutputFileName") + "\"" + ZephyneAudioService::createRecordingFileName()
                              + "\"",
                          juce::dontSendNotification);
    repaint();
}

juce::File AudioRecorderEditor::chooseFolderWithDialog()
{
    // Starts from the default location and uses the platform's native dialog.
    juce::FileChooser chooser (TRANS ("Recording_DlgTitle_SettingSaveDirectory"), juce::File(), {}, true);

    if (chooser.showDialog (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                            nullptr))
        return chooser.getResult();

    // A cancelled dialog returns the empty File, which browseSaveDirectory treats as no choice.
    return {};
}

void AudioRecorderEditor::browseSaveDirectory()
{
    // Without a chooser hook the result is the same as a cancelled dialog.
    const auto chosen = folderChooser ? folderChooser() : juce::File();

    if (chosen == juce::File())
        return;

    // Kept as chosen: the path is not filtered into some other folder's name.
    audioService.setRecordingDirectory (chosen.getFullPathName());
    updateLabels();
}

void AudioRecorderEditor::resized()
{
    const auto grid = SettingsPageGrid::forSize (getWidth(), getHeight());
    title.setBounds (grid.title);
    folderCaption.setBounds (grid.caption);
    folderField.setBounds (grid.field);
    browseButton.setBounds (grid.button);
    fileNameLine.setBounds (grid.below);

    // Fonts follow the grid after the bounds are set, on every resize.
    SettingsPageGrid::applyFonts (title, folderCaption, folderField);
}

} // namespace ambrel
