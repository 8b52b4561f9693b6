/*
 * Sets up the gear image with its three state colours and, on a click, asks the UI host above its
 * owner to show the settings.
 */
#include "ui/SettingsButton.h"

#include "ui/PanelLayout.h"
#include "ui/SkinPalette.h"
#include "ui/UIHost.h"

#include "BinaryData.h"

namespace ambrel
{

SettingsButton::SettingsButton()
{
    const auto gear = embeddedImage (BinaryData::symbol_settings_png,
                                                       BinaryData::symbol_settings_pngSize);
    // With an alpha threshold of 0, the whole button area takes clicks, not just the gear's opaque
    // pixels.
    setImages (true, true, true, gear, 1.0f, skin::white, gear, 1.0f, skin::hoverGrey, gear, 1.0f, skin::inactiveGrey,
               0.0f);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SettingsButton::clicked()
{
    if (auto* owner = getParentComponent())
        if (auto* host = UIHost::parentOf (*owner))
            host->showSettings (true);
}

} // namespace ambrel
