#pragma once

#include "OffscreenWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace zeqgrit::test
{
/** An offscreen peer that counts the repaints that reach it. */
class CountingPeer : public OffscreenPeer
{
public:
    CountingPeer (juce::Component& owner, int flags, int& counterToUse)
        : OffscreenPeer (owner, flags), counter (counterToUse) {}

    void repaint (const juce::Rectangle<int>&) override { ++counter; }

private:
    int& counter;
};

/** A top-level component on a CountingPeer: a component placed inside it reports every repaint
    it asks for (while visible and inside the window) to repaints. */
class RepaintCounter : public juce::Component
{
public:
    explicit RepaintCounter (juce::Component& child, juce::Rectangle<int> area = { 0, 0, 600, 400 })
    {
        setBounds (area);
        addAndMakeVisible (child);
        setVisible (true);
        addToDesktop (0);
        repaints = 0;
    }

    ~RepaintCounter() override
    {
        removeFromDesktop();
        removeAllChildren();
    }

    juce::ComponentPeer* createNewPeer (int styleWanted, void*) override
    {
        return new CountingPeer (*this, styleWanted, repaints);
    }

    /** The repaints since the last call. */
    int take()
    {
        const int n = repaints;
        repaints = 0;
        return n;
    }

    int repaints = 0;
};

/** An offscreen peer that collects the areas that repaints ask for. */
class RecordingPeer : public OffscreenPeer
{
public:
    RecordingPeer (juce::Component& owner, int flags, juce::RectangleList<int>& areasToUse)
        : OffscreenPeer (owner, flags), areas (areasToUse) {}

    void repaint (const juce::Rectangle<int>& area) override { areas.add (area); }

private:
    juce::RectangleList<int>& areas;
};

/** A top-level component on a RecordingPeer: what a component placed inside it asks to have
    repainted collects in dirty, in the window's coordinates. */
class RepaintRecorder : public juce::Component
{
public:
    explicit RepaintRecorder (juce::Component& child, juce::Rectangle<int> area = { 0, 0, 600, 400 })
    {
        setBounds (area);
        addAndMakeVisible (child);
        setVisible (true);
        addToDesktop (0);
        dirty.clear();
    }

    ~RepaintRecorder() override
    {
        removeFromDesktop();
        removeAllChildren();
    }

    juce::ComponentPeer* createNewPeer (int styleWanted, void*) override
    {
        return new RecordingPeer (*this, styleWanted, dirty);
    }

    /** The areas asked for since the last call. */
    juce::RectangleList<int> take()
    {
        auto areas = dirty;
        dirty.clear();
        return areas;
    }

    juce::RectangleList<int> dirty;
};

/** Paints the component (children included) over image, only inside areas: what a window that
    showed image would show once it has carried out those repaints. */
inline void paintOver (juce::Image& image, juce::Component& component, const juce::RectangleList<int>& areas)
{
    juce::Graphics g (image);

    if (g.reduceClipRegion (areas))
        component.paintEntireComponent (g, false);
}

/** The component painted whole, as a window shows it after a full repaint. */
inline juce::Image paintWhole (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    paintOver (image, component, juce::RectangleList<int> (component.getLocalBounds()));
    return image;
}

/** How many pixels of the area differ between two images of the same size by more than
    tolerance in some channel. */
inline int countDifferingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance = 0)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    area = area.getIntersection (a.getBounds()).getIntersection (b.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = da.getPixelColour (x, y);
            const auto q = db.getPixelColour (x, y);

            if (std::abs ((int) p.getAlpha() - (int) q.getAlpha()) > tolerance
                || std::abs ((int) p.getRed() - (int) q.getRed()) > tolerance
                || std::abs ((int) p.getGreen() - (int) q.getGreen()) > tolerance
                || std::abs ((int) p.getBlue() - (int) q.getBlue()) > tolerance)
                ++count;
        }

    return count;
}

/** A mouse event on the component at a local position, with the given modifier keys held. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                      int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, position, now, clicks, false);
}

/** The component painted on its own, transparent where it draws nothing. */
inline juce::Image render (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

inline juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return data.getPixelColour (x, y);
}

/** How many pixels of the area are within tolerance of the opaque colour, channel by channel. */
inline int countPixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    area = area.getIntersection (image.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = data.getPixelColour (x, y);

            if (c.getAlpha() > 250
                && std::abs ((int) c.getRed() - (int) colour.getRed()) <= tolerance
                && std::abs ((int) c.getGreen() - (int) colour.getGreen()) <= tolerance
                && std::abs ((int) c.getBlue() - (int) colour.getBlue()) <= tolerance)
                ++count;
        }

    return count;
}

/** Sum of the alpha-weighted brightness over the area: a rough measure of how much is lit. */
inline double litAmount (const juce::Image& image, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    area = area.getIntersection (image.getBounds());
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = data.getPixelColour (x, y);
            sum += c.getFloatAlpha() * (c.getRed() + c.getGreen() + c.getBlue()) / 765.0;
        }

    return sum;
}

inline ::testing::AssertionResult sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return ::testing::AssertionFailure() << "sizes differ";

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";

    return ::testing::AssertionSuccess();
}

// The largest difference of any channel at any pixel.
inline int largestDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour (x, y);
            const auto q = db.getPixelColour (x, y);
            largest = juce::jmax (largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()));
            largest = juce::jmax (largest, std::abs (p.getAlpha() - q.getAlpha()));
        }
    }

    return largest;
}
} // namespace zeqgrit::test
