#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ambrel
{

// The target drop-down of one selection slot: a skinned combo box with a label over its left
// part. After a choice the owner puts a text of its own (the target) in the label and the combo
// box's own text is made invisible; with no such text the combo box shows its own text.
class VoiceModelComponent : public juce::Component
{
public:
    VoiceModelComponent();
    ~VoiceModelComponent() override;

    // Filled, selected and listened to by the owner directly.
    juce::ComboBox comboBox;

    // Called by update() with any notification other than dontSendNotification.
    std::function<void()> onTargetChanged;

    // Remembers the combo box's selection and shows the text over it (the combo box's own text
    // when empty). Asynchronous notification is served at once as well.
    void update (const juce::String& text, juce::NotificationType notification);

    int getSelectedId() const noexcept { return selectedId; }
    const juce::Label& getOverlayLabel() const noexcept { return overlayLabel; }

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    juce::Label overlayLabel;
    int selectedId = 0;

    void setEmptyTexts();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceModelComponent)
};

} // namespace ambrel
