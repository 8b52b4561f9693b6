#pragma once

#include "ui/SafeHyperlinkButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// The strip across the bottom of the main window: the rights notice, centred, and the
// powered-by link at the right end.
class FooterUI : public juce::Component
{
public:
    // The link opens its page through the browser (null: the system's opener), which must
    // outlive the footer.
    explicit FooterUI (platform::WebBrowser* browser = nullptr);
    ~FooterUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    const juce::Label& getNoticeLabel() const noexcept { return noticeLabel; }
    SafeHyperlinkButton& getPoweredByLink() noexcept { return poweredByLink; }

private:
    juce::Label noticeLabel;
    SafeHyperlinkButton poweredByLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterUI)
};

} // namespace ambrel
