#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zeqgrit::test
{
/** A window peer with no native window behind it: always shown, always focused, repaints
    nothing. Keyboard focus then works through the framework's own code paths without a
    display, so focus rings can be drawn into images. (Hover cannot be faked this way: the
    framework asks the windowing system for the live mouse position.) */
class OffscreenPeer : public juce::ComponentPeer
{
public:
    OffscreenPeer (juce::Component& owner, int flags) : juce::ComponentPeer (owner, flags) {}

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }

    using juce::ComponentPeer::localToGlobal;
    using juce::ComponentPeer::globalToLocal;
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }

    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return true; }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>&) override {}
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {}; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

private:
    juce::Rectangle<int> bounds;
};

/** A top-level component on an OffscreenPeer: put components in it to give them focus. */
class OffscreenWindow : public juce::Component
{
public:
    explicit OffscreenWindow (juce::Rectangle<int> area = { 0, 0, 400, 300 })
    {
        setBounds (area);
        setVisible (true);
        addToDesktop (0);
    }

    ~OffscreenWindow() override { removeFromDesktop(); }

    juce::ComponentPeer* createNewPeer (int styleWanted, void*) override
    {
        return new OffscreenPeer (*this, styleWanted);
    }
};
} // namespace zeqgrit::test
