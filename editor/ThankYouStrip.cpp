/*
 * Draws the thank-you strip and decides when it is due. isDue reads the usage meter's sample rate
 * and sample counts. resized lays the message out as a spaced glyph path to the left of the close
 * box. paint draws the dark rounded box, the message and a cross whose brightness follows
 * closeHover, which mouseMove and mouseExit keep current. mouseUp opens the page for clicks off
 * the close box and then calls onClose.
 */
#include "editor/ThankYouStrip.h"

#include "editor/Palette.h"
#include "usage/UsageMeter.h"

namespace zeqgrit::pedal
{
const char* const ThankYou::donationAddress = "https://morvelliantech.example/donate";
const char* const ThankYou::message = "FIVE HOURS OF ZEQ-GRIT  -  HELP FUND THE NEXT PEDAL";

namespace
{
// The text keeps this far from the strip's left and right edges (the right one before the
// close box is taken off).
constexpr float textMargin = 14.0f;

float closeBoxSide (float height)
{
    // Example: a 20 px tall strip gives min(14, 10.4) = 10.4. From about 27 px of height upward
    // the side stays at 14.
    return juce::jmin (14.0f, 0.52f * height);
}
} // namespace

ThankYou::ThankYou()
{
    openPage = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    // Child components get no clicks, and the strip itself takes every click. It stays hidden
    // until the owner shows it.
    setInterceptsMouseClicks (true, false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setVisible (false);
}

ThankYou::~ThankYou() = default;

bool ThankYou::isDue (const UsageMeter& meter)
{
    const double rate = meter.sampleRate.load();

    // The negated test also turns away a NaN rate, not only zero or a negative one.
    if (meter.thanked || ! (rate > 0.0))
        return false;

    const juce::int64 total = meter.countedSamples.load() + meter.baseSamples;
    // Five hours is 18000 s. At 48000 Hz that takes 864,000,000 samples, counting this run's
    // samples plus the base.
    return (double) total / rate >= thankYouSeconds;
}

juce::Rectangle<float> ThankYou::getCloseBoxBounds() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float c = closeBoxSide (h);
    // The box's centre sits 0.95 c from the right edge. For w 300 and h 20, c is 10.4 and the box
    // starts at x 284.92, y 4.8.
    return { w - 0.95f * c - c / 2.0f, h / 2.0f - c / 2.0f, c, c };
}

bool ThankYou::isInCloseBox (juce::Point<float> p) const
{
    const auto box = getCloseBoxBounds();
    return box.getX() <= p.x && p.x < box.getRight() && box.getY() <= p.y && p.y < box.getBottom();
}

void ThankYou::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const float c = closeBoxSide (h);
    const float available = juce::jmax (w - 2.0f * textMargin, 0.0f);
    // The text gives up as much as twice the close box's side from the width inside the margins: w
    // 300 and h 20 give 272 - 20.8 = 251.2 px.
    const float textWidth = available - juce::jmin (available, 2.0f * c);

    makeSpacedTextPath (text, message, juce::Font (8.5f, juce::Font::plain),
                        { textMargin, 0.0f, textWidth, juce::jmax (h, 0.0f) }, 1.7f,
                        juce::Justification::centredLeft);
}

void ThankYou::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> box (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
    g.fillRoundedRectangle (box, 3.0f);

    g.setColour (juce::Colour (Palette::brightGold).withAlpha ((juce::uint8) 0x8c));
    g.drawRoundedRectangle (box, 3.0f, 0.75f);

    if (! text.path.isEmpty())
    {
        g.setColour (juce::Colour (Palette::glow).withAlpha ((juce::uint8) 0xeb));
        g.fillPath (text.path);
    }

    const auto close = getCloseBoxBounds();
    const auto centre = close.getCentre();
    const float d = 0.26f * close.getWidth();

    g.setColour (juce::Colour (Palette::brightGold).withAlpha (closeHover ? 0.95f : 0.55f));
    g.drawLine (centre.x - d, centre.y - d, centre.x + d, centre.y + d, 1.05f);
    g.drawLine (centre.x - d, centre.y + d, centre.x + d, centre.y - d, 1.05f);
}

void ThankYou::mouseMove (const juce::MouseEvent& e)
{
    const bool inside = isInCloseBox (e.position);

    if (inside != closeHover)
    {
        closeHover = inside;
        repaint();
    }
}

void ThankYou::mouseExit (const juce::MouseEvent&)
{
    if (closeHover)
    {
        closeHover = false;
        repaint();
    }
}

void ThankYou::mouseUp (const juce::MouseEvent& e)
{
    // The owner may hide or delete the strip in onClose: copy the callback and touch nothing
    // after it.
    const auto close = onClose;

    if (! isInCloseBox (e.position) && openPage != nullptr)
        openPage (juce::URL (donationAddress));

    if (close != nullptr)
        close();
}
} // namespace zeqgrit::pedal
