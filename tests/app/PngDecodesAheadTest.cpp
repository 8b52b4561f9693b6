// Pictures decoded on worker threads before the components that show them exist: a component
// shows exactly what it would have decoded itself, whether a decode ahead matches its size or not.
#include "ui/BackGroundUI.h"
#include "ui/PanelLayout.h"
#include "ui/PngDecodesAhead.h"
#include "ui/SignalFlowUI.h"

#include "BinaryData.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

#include <optional>

using ambrel::PngDecodesAhead;

namespace
{
bool sameFormatAndPixels (const juce::Image& a, const juce::Image& b)
{
    return a.getFormat() == b.getFormat() && testsupport::samePixels (a, b);
}

void expectSameStrip (const ambrel::SignalFlowUI& a, const ambrel::SignalFlowUI& b, const char* what)
{
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (sameFormatAndPixels (a.getFrame (i).getImage(), b.getFrame (i).getImage())) << what << ", frame " << i;
        EXPECT_EQ (a.getFrame (i).getBoundsInParent(), b.getFrame (i).getBoundsInParent()) << what << ", frame " << i;
    }
    EXPECT_TRUE (sameFormatAndPixels (a.getSharedImage().getImage(), b.getSharedImage().getImage())) << what;
    EXPECT_TRUE (sameFormatAndPixels (a.getAnnotationLine().getImage(), b.getAnnotationLine().getImage())) << what;
}

juce::Image snapshot (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f); }
} // namespace

TEST (PngDecodesAhead, ComponentsShowWhatTheyWouldDecodeThemselves)
{
    const juce::Rectangle<int> ahead (0, 0, 1344, 840);
    struct Case
    {
        const char* what;
        juce::Rectangle<int> shown;
        bool bypassed;
    };
    const Case cases[] = {
        { "the size decoded ahead", ahead, false },
        { "another size", { 0, 0, 1065, 665 }, false },
        { "bypassed at start", ahead, true },
    };

    for (const auto& c : cases)
    {
        std::optional<PngDecodesAhead> decodes;
        decodes.emplace();
        ambrel::SignalFlowUI::decodeAhead (*decodes, ahead);
        ambrel::BackGroundUI::decodeAhead (*decodes, ahead);

        ambrel::SignalFlowUI strip;
        strip.setBypassed (c.bypassed);
        strip.setBounds (c.shown);
        ambrel::BackGroundUI background;
        background.setBounds (c.shown);
        decodes.reset(); // what was not taken goes

        ambrel::SignalFlowUI ownStrip;
        ownStrip.setBypassed (c.bypassed);
        ownStrip.setBounds (c.shown);
        ambrel::BackGroundUI ownBackground;
        ownBackground.setBounds (c.shown);

        expectSameStrip (strip, ownStrip, c.what);
        EXPECT_TRUE (sameFormatAndPixels (snapshot (background), snapshot (ownBackground))) << c.what;
    }
}

// Small pictures decoded whole ahead reach the framework's image cache, where every later user
// of the same picture finds them.
TEST (PngDecodesAhead, SmallPicturesFillTheImageCache)
{
    juce::ImageCache::releaseUnusedImages();
    const auto* data = BinaryData::symbol_keylock_png; // shown by no panel: no other test holds it
    const auto size = BinaryData::symbol_keylock_pngSize;
    const auto key = (juce::int64) (juce::pointer_sized_int) data;
    ASSERT_FALSE (juce::ImageCache::getFromHashCode (key).isValid()) << "left in the cache by an earlier test";

    juce::Image shown;
    {
        PngDecodesAhead decodes;
        ambrel::decodeSmallPicturesAhead (decodes);
        shown = ambrel::embeddedImage (data, size);
    }

    EXPECT_TRUE (sameFormatAndPixels (shown, juce::ImageFileFormat::loadFrom (data, (size_t) size)));
    EXPECT_EQ (juce::ImageCache::getFromHashCode (key), shown);
    EXPECT_EQ (ambrel::embeddedImage (data, size), shown);
}
