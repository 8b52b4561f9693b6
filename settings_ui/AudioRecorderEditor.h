#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ambrel
{

class ZephyneAudioService;

// The recorder's settings page: the folder recordings go to, a button to choose it and the name
// of the next recording file. Built once per run (develop run mode) and handed to every
// settings overlay. Message thread only.
class AudioRecorderEditor : public juce::Component
{
public:
    // Answers the folder the user chose, or no file when the choice was cancelled.
    using FolderChooser = std::function<juce::File()>;

    explicit AudioRecorderEditor (ZephyneAudioService& audioService);

    void updateLabels();

    // Asks the folder chooser; a chosen folder goes to the audio service exactly as chosen.
    void browseSaveDirectory();

    void resized() override;

    // The system's modal folder chooser unless a test puts its own in place.
    void setFolderChooser (FolderChooser chooser) { folderChooser = std::move (chooser); }
    static juce::File chooseFolderWithDialog();

private:
    ZephyneAudioService& audioService;

    juce::Label title;
    juce::Label folderCaption;
    juce::Label folderField;
    juce::TextButton browseButton;
    juce::Label fileNameLine;

    FolderChooser folderChooser { &AudioRecorderEditor::chooseFolderWithDialog };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRecorderEditor)
};

} // namespace ambrel
