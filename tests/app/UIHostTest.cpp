/*
 * Checks how widgets find their UIHost: findAbove starts at a component's parent and returns the
 * nearest host, while parentOf returns the direct parent only when that parent is itself a host.
 */
#include "ui/UIHost.h"

#include <gtest/gtest.h>

namespace
{
struct Host : juce::Component, ambrel::UIHost
{
    void showSettings (bool) override {}
    bool isSettingsShown() const override { return false; }
    int getUIReferenceHeight() const override { return 1800; }
};
} // namespace

TEST (UIHost, WidgetsFindTheNearestHostAboveThem)
{
    Host outer, inner;
    juce::Component panel, button;
    outer.addChildComponent (inner);
    inner.addChildComponent (panel);
    panel.addChildComponent (button);

    EXPECT_EQ (ambrel::UIHost::findAbove (button), &inner);
    EXPECT_EQ (ambrel::UIHost::findAbove (inner), &outer); // never the component itself
    EXPECT_EQ (ambrel::UIHost::findAbove (outer), nullptr);

    EXPECT_EQ (ambrel::UIHost::parentOf (panel), &inner);
    // The parent of button is panel, which is not a host, so the result is null even though inner
    // lies further up.
    EXPECT_EQ (ambrel::UIHost::parentOf (button), nullptr);
}
