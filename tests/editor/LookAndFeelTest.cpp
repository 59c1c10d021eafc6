/*
 * Tests the pedal look-and-feel by painting real sliders, buttons and combo boxes into images with
 * render and checking pixels, either against reference renders (samePixels, discDistance) or
 * against palette colours (closeTo). The knob and button fixtures attach the look-and-feel to one
 * widget and detach it in their destructors, so every test only changes properties, state or size
 * and re-renders. Font and colour tests need no drawing: they ask the look-and-feel directly.
 * Focus drawing needs OffscreenWindow, since keyboard focus only works for components on a peer.
 */
#include "OffscreenWindow.h"

#include "editor/ImageRoutines.h"
#include "editor/Palette.h"
#include "editor/PedalAssets.h"
#include "editor/PedalLookAndFeel.h"

#include <gtest/gtest.h>

using namespace zeqgrit::pedal;
using zeqgrit::test::OffscreenWindow;

namespace
{
// The pedal's own rotary range (1.25 pi to 2.75 pi).
constexpr float startAngle = 1.25f * juce::MathConstants<float>::pi;
// The sweep is 1.5 pi, so with eleven dots each of the ten steps between them is 0.15 pi.
constexpr float endAngle = 2.75f * juce::MathConstants<float>::pi;

// Maps the image afresh on every call, which is slow inside loops but keeps callers simple; it
// returns the straight colour, unlike samePixels below, which compares premultiplied values.
juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return data.getPixelColour (x, y);
}

// Compares areaA of a with the same-sized area of b at originB, channel by channel.
::testing::AssertionResult samePixels (const juce::Image& a, juce::Rectangle<int> areaA, const juce::Image& b,
                                       juce::Point<int> originB, int tolerance = 0)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    // Pixel (x, y) of a is compared with b at (x, y) shifted by originB minus areaA's origin: with
    // areaA {50, 0, 100, 100} and originB {0, 0}, a's (60, 10) meets b's (10, 10). b must hold the
    // whole shifted area; nothing checks it.
    for (int y = areaA.getY(); y < areaA.getBottom(); ++y)
        for (int x = areaA.getX(); x < areaA.getRight(); ++x)
        {
            // Premultiplied, so that a rounding step in a faint pixel counts as one step.
            const auto pa = da.getPixelColour (x, y).getPixelARGB();
            const auto pb = db.getPixelColour (x - areaA.getX() + originB.x, y - areaA.getY() + originB.y).getPixelARGB();

            // All four channels must be within tolerance; the default of 0 demands identical
            // pixels.
            const bool same = std::abs ((int) pa.getRed() - (int) pb.getRed()) <= tolerance
                              && std::abs ((int) pa.getGreen() - (int) pb.getGreen()) <= tolerance
                              && std::abs ((int) pa.getBlue() - (int) pb.getBlue()) <= tolerance
                              && std::abs ((int) pa.getAlpha() - (int) pb.getAlpha()) <= tolerance;
            // Stops at the first mismatch and reports both pixels in hex, so one failure names one
            // pixel.
            if (! same)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << "): "
                                                     << juce::String::toHexString ((int) pa.getNativeARGB()) << " vs "
                                                     << juce::String::toHexString ((int) pb.getNativeARGB());
        }

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult samePixels (const juce::Image& a, const juce::Image& b)
{
    // The area overload reads b without bounds checks, so the whole-image form insists on equal
    // sizes first.
    if (a.getBounds() != b.getBounds())
        return ::testing::AssertionFailure() << "sizes differ";

    return samePixels (a, a.getBounds(), b, {});
}

// Any pixel with non-zero alpha fails; an empty area passes.
bool isTransparent (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (pixelAt (image, x, y).getAlpha() != 0)
                return false;

    return true;
}

// The image is cleared to transparent, so anything the component leaves unpainted reads as alpha
// 0; the transform scales the drawing to match, e.g. an 80 x 24 button at scale 4 fills a 320 x 96
// image.
juce::Image render (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}

// Sum of channel differences over a disc around the centre of two same-sized images.
double discDistance (const juce::Image& a, const juce::Image& b, float radius)
{
    // Pixel centres sit at x + 0.5, so in a 100 px image the centre is 50 and pixel (49, 49) lies
    // at (-0.5, -0.5) from it. Only pixels strictly inside the radius count, and alpha is ignored;
    // b must be at least as large as a.
    const float cx = (float) a.getWidth() / 2.0f, cy = (float) a.getHeight() / 2.0f;
    double sum = 0.0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (juce::Point<float> ((float) x + 0.5f - cx, (float) y + 0.5f - cy).getDistanceFromOrigin() < radius)
            {
                const auto pa = pixelAt (a, x, y), pb = pixelAt (b, x, y);
                sum += std::abs (pa.getRed() - pb.getRed()) + std::abs (pa.getGreen() - pb.getGreen())
                       + std::abs (pa.getBlue() - pb.getBlue());
            }

    return sum;
}

// Compares straight colours with a default slack of three levels per channel, enough for
// antialiasing and rounding.
bool closeTo (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance
           && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
}

class KnobDrawing : public ::testing::Test
{
protected:
    // The 0..1 range makes a value map linearly onto the angle, and the 100 px bounds match the
    // centre and radius litDots assumes.
    KnobDrawing()
    {
        slider.setLookAndFeel (&lookAndFeel);
        slider.setRange (0.0, 1.0);
        slider.setRotaryParameters (startAngle, endAngle, true);
        slider.setBounds (0, 0, 100, 100);
    }

    // The look-and-feel is a member of this fixture, so the slider lets go of it before either is
    // destroyed.
    ~KnobDrawing() override { slider.setLookAndFeel (nullptr); }

    // Sets the value without notification and renders at scale 1.
    juce::Image knobAt (double position)
    {
        slider.setValue (position, juce::dontSendNotification);
        return render (slider);
    }

    // Which of the eleven dots of a 100 px knob are drawn in the lit colour.
    static int litDots (const juce::Image& image)
    {
        // Dot i is sampled at angle start + i/10 of the sweep on a 46.5 px circle; dot 5 lands at
        // 2 pi, straight up, at (50, 3.5), read as pixel (50, 3).
        const float r = 50.0f, radius = r - 3.5f;
        int lit = 0;

        for (int i = 0; i < 11; ++i)
        {
            const auto dot = juce::Point<float> (r, r).getPointOnCircumference (
                radius, startAngle + (float) i / 10.0f * (endAngle - startAngle));
            const auto colour = pixelAt (image, (int) dot.x, (int) dot.y);

            // brightGold under the faint edge of the shadow, against bronze.
            if (colour.getRed() > 170 && colour.getAlpha() > 200)
                ++lit;
        }

        return lit;
    }

    PedalLookAndFeel lookAndFeel;
    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
};
} // namespace

TEST_F (KnobDrawing, ScaleLightsTheDotsUpToThePosition)
{
    // Positions lie in 0..1; lit is how many dots from the start should be lit. Position 0.5
    // lights dots 0 to 5, hence 6.
    struct Case
    {
        double position;
        int lit;
    };

    // A position a hair below a dot's own still lights it; a little further below does not.
    const Case cases[] = { { 0.0, 1 }, { 0.5, 6 }, { 1.0, 11 }, { 0.3 - 0.00009, 4 }, { 0.3 - 0.0002, 3 },
                           { 0.7, 8 } };

    for (const auto& c : cases)
        EXPECT_EQ (litDots (knobAt (c.position)), c.lit) << "position " << c.position;
}

TEST_F (KnobDrawing, SizePropertyPicksTheKnobImage)
{
    const auto& assets = getMainDisplayAssets();
    // All three assets must load, or the nearest-image comparisons below would be meaningless.
    ASSERT_TRUE (assets.knobLarge.isValid() && assets.knobMedium.isValid() && assets.knobSmall.isValid());

    // Each image alone, drawn where the knob draws it (S = 0.88 d, turned to the position).
    const float angle = startAngle + 0.35f * (endAngle - startAngle);
    // Turns each asset to the angle of position 0.35 and draws it into an 88 px square centred in
    // a 100 px image, the same place the knob puts it.
    auto imageAlone = [&] (const juce::Image& knob)
    {
        juce::Image image (juce::Image::ARGB, 100, 100, true);
        juce::Graphics g (image);
        drawImageRotated (g, knob, juce::Rectangle<float> (88.0f, 88.0f).withCentre ({ 50.0f, 50.0f }), angle, 1.0f);
        return image;
    };
    const juce::Image references[] = { imageAlone (assets.knobLarge), imageAlone (assets.knobMedium),
                                       imageAlone (assets.knobSmall) };

    // A void var removes the property, so the missing case is drawn exactly as a fresh slider
    // would be.
    auto knobWithSize = [&] (const juce::var& size)
    {
        if (size.isVoid())
            slider.getProperties().remove ("zeqKnobSize");
        else
            slider.getProperties().set ("zeqKnobSize", size);

        return knobAt (0.35);
    };

    // Returns the index of the reference closest inside a 30 px disc; ties keep the earlier index
    // because the comparison is strict.
    auto nearestReference = [&] (const juce::Image& knob)
    {
        // Inside the cap only the sheen lies over the image, the same for every size.
        int best = -1;
        double bestDistance = 0.0;

        for (int i = 0; i < 3; ++i)
        {
            const double distance = discDistance (knob, references[i], 30.0f);
            if (best < 0 || distance < bestDistance)
                best = i, bestDistance = distance;
        }

        return best;
    };

    // The cases pin the mapping: no property or 0 gives the large image, 1 the medium, and 2, 3
    // and -1 all give the small one.
    const auto missing = knobWithSize ({});
    EXPECT_EQ (nearestReference (missing), 0);
    EXPECT_TRUE (samePixels (missing, knobWithSize (0)));
    EXPECT_EQ (nearestReference (knobWithSize (1)), 1);

    const auto small = knobWithSize (2);
    EXPECT_EQ (nearestReference (small), 2);
    EXPECT_TRUE (samePixels (small, knobWithSize (3)));
    EXPECT_TRUE (samePixels (small, knobWithSize (-1)));
}

TEST_F (KnobDrawing, DimPropertyAndADisabledSliderDrawTheKnobDim)
{
    const auto lit = knobAt (1.0);
    EXPECT_EQ (litDots (lit), 11);

    // An explicit false must draw exactly like no property at all.
    slider.getProperties().set ("zeqDim", false);
    EXPECT_TRUE (samePixels (knobAt (1.0), lit));

    slider.getProperties().set ("zeqDim", true);
    const auto dim = knobAt (1.0);
    EXPECT_EQ (litDots (dim), 0);
    // The veil darkens the knob's face.
    EXPECT_LT (pixelAt (dim, 50, 50).getBrightness(), pixelAt (lit, 50, 50).getBrightness() * 0.7f);

    slider.getProperties().set ("zeqDim", false);
    // A disabled slider must give the very image the dim property gave, not just a similar one.
    slider.setEnabled (false);
    EXPECT_TRUE (samePixels (knobAt (1.0), dim));

    // Disabled through a parent counts too.
    slider.setEnabled (true);
    // Slider::isEnabled also looks at the parent, so disabling only the parent must dim the knob,
    // and enabling it again must restore the lit image.
    juce::Component parent;
    parent.addAndMakeVisible (slider);
    parent.setEnabled (false);
    EXPECT_TRUE (samePixels (knobAt (1.0), dim));
    parent.setEnabled (true);
    EXPECT_TRUE (samePixels (knobAt (1.0), lit));
    // Detaches the slider before the local parent goes out of scope, leaving it as the fixture
    // built it.
    parent.removeChildComponent (&slider);
}

TEST_F (KnobDrawing, FocusRingOnlyWhenTheSliderItselfHasFocus)
{
    // The window's peer always reports focus, so grabKeyboardFocus works without a display.
    OffscreenWindow window;
    window.addAndMakeVisible (slider);
    slider.setWantsKeyboardFocus (true);

    // A 1 x 1 focusable child lets the test give focus to something inside the slider without
    // giving it to the slider itself.
    juce::Component child;
    child.setWantsKeyboardFocus (true);
    child.setBounds (0, 0, 1, 1);
    slider.addAndMakeVisible (child);

    // Rendered before anything is focused, as the reference for both comparisons below.
    const auto unfocused = knobAt (0.5);

    child.grabKeyboardFocus();
    ASSERT_TRUE (child.hasKeyboardFocus (false));
    ASSERT_TRUE (slider.hasKeyboardFocus (true));
    // Focus on a child alone must not draw the ring.
    EXPECT_TRUE (samePixels (knobAt (0.5), unfocused));

    slider.grabKeyboardFocus();
    ASSERT_TRUE (slider.hasKeyboardFocus (false));
    const auto focused = knobAt (0.5);

    // The ring runs along the knob square's edge; at six o'clock nothing else is that bright.
    const auto ring = pixelAt (focused, 50, 99), none = pixelAt (unfocused, 50, 99);
    EXPECT_GT (ring.getAlpha(), none.getAlpha() + 40);
    EXPECT_GT (ring.getRed(), 150);
    EXPECT_GT (ring.getGreen(), ring.getBlue() + 50);

    slider.removeChildComponent (&child);
    window.removeChildComponent (&slider);
}

TEST_F (KnobDrawing, WideAreaDrawsTheKnobInTheCentredSquare)
{
    const auto square = knobAt (0.62);

    // At 200 x 100 the knob is drawn in the centred square from x 50 to 150.
    slider.setBounds (0, 0, 200, 100);
    const auto wide = knobAt (0.62);

    // The rotated image is resampled from a different origin: allow two levels of rounding.
    EXPECT_TRUE (samePixels (wide, { 50, 0, 100, 100 }, square, { 0, 0 }, 2));
    // Only the shadow's soft edge (1.04 d plus its drop) reaches past the square.
    EXPECT_TRUE (isTransparent (wide, { 0, 0, 46, 100 }));
    EXPECT_TRUE (isTransparent (wide, { 154, 0, 46, 100 }));
}

TEST (PedalLookAndFeelFonts, ButtonFontFollowsTheButtonHeightWithinLimits)
{
    PedalLookAndFeel lookAndFeel;
    juce::TextButton button ("Save");

    // The cases fit a font of 0.46 times the button height clamped to 7..13: 20 gives 9.2, 28
    // gives 12.88, 15 gives 6.9 raised to 7, and 40 gives 18.4 cut to 13.
    const std::pair<int, float> cases[] = { { 10, 7.0f }, { 15, 7.0f }, { 20, 9.2f }, { 28, 12.88f }, { 40, 13.0f } };

    for (const auto& [height, fontHeight] : cases)
    {
        const auto font = lookAndFeel.getTextButtonFont (button, height);
        EXPECT_NEAR (font.getHeight(), fontHeight, 1.0e-4f) << height;
        EXPECT_EQ (font.getTypefaceName(), "JetBrains Mono");
        EXPECT_FALSE (font.isBold());
    }

    juce::ComboBox box;
    EXPECT_FLOAT_EQ (lookAndFeel.getComboBoxFont (box).getHeight(), 11.5f);
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 12.5f);
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefaceName(), "JetBrains Mono");
}

TEST (PedalLookAndFeelColours, TableHoldsThePalette)
{
    using namespace Palette;
    PedalLookAndFeel lookAndFeel;

    // Each colour id of the widgets the pedal draws is paired with the exact ARGB the
    // look-and-feel must return, mostly palette constants.
    const std::pair<int, juce::uint32> table[] = {
        { juce::Slider::rotarySliderFillColourId, brightGold },
        { juce::Slider::rotarySliderOutlineColourId, bronze },
        { juce::TextButton::buttonColourId, ink },
        { juce::TextButton::textColourOffId, brightGold },
        { juce::TextButton::textColourOnId, glow },
        { juce::ComboBox::backgroundColourId, panel },
        { juce::ComboBox::textColourId, brightGold },
        { juce::ComboBox::outlineColourId, gold },
        { juce::ComboBox::arrowColourId, brightGold },
        { juce::ComboBox::focusedOutlineColourId, glow },
        { juce::PopupMenu::backgroundColourId, panel },
        { juce::PopupMenu::textColourId, brightGold },
        { juce::PopupMenu::headerTextColourId, gold },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x73C9A63C },
        { juce::PopupMenu::highlightedTextColourId, glow },
        { juce::AlertWindow::backgroundColourId, panel },
        { juce::AlertWindow::textColourId, brightGold },
        { juce::AlertWindow::outlineColourId, gold },
        { juce::TextEditor::backgroundColourId, panel },
        { juce::TextEditor::textColourId, brightGold },
        { juce::TextEditor::outlineColourId, rule },
        { juce::TextEditor::focusedOutlineColourId, brightGold },
        { juce::TextEditor::highlightColourId, 0x66C9A63C },
        { juce::CaretComponent::caretColourId, glow },
        { juce::ToggleButton::textColourId, gold },
        { juce::ToggleButton::tickColourId, brightGold },
        { juce::ToggleButton::tickDisabledColourId, rule },
        { juce::TooltipWindow::backgroundColourId, panel },
        { juce::TooltipWindow::textColourId, gold },
        { juce::TooltipWindow::outlineColourId, gold },
    };

    // The failure names the id in hex, so a broken entry can be found in the table.
    for (const auto& [id, argb] : table)
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << "colour id 0x" << juce::String::toHexString (id);
}

namespace
{
class ButtonDrawing : public ::testing::Test
{
protected:
    // 80 x 24 renders to 320 x 96 at the 4x scale the tests use, putting the centre at (160, 48).
    ButtonDrawing()
    {
        button.setLookAndFeel (&lookAndFeel);
        button.setBounds (0, 0, 80, 24);
    }

    ~ButtonDrawing() override { button.setLookAndFeel (nullptr); }

    PedalLookAndFeel lookAndFeel;
    juce::TextButton button;
};
} // namespace

TEST_F (ButtonDrawing, StatesFillAndOutlineThePill)
{
    struct Case
    {
        const char* name;
        juce::Button::ButtonState state;
        bool enabled;
        juce::Colour fill, outline;
    };

    const juce::Colour panel (Palette::panel);
    const Case cases[] = {
        { "normal", juce::Button::buttonNormal, true, panel, juce::Colour (Palette::brightGold).withAlpha ((juce::uint8) 217) },
        { "hovered", juce::Button::buttonOver, true, panel, juce::Colour (Palette::glow) },
        { "pressed", juce::Button::buttonDown, true, juce::Colour (Palette::gold).withAlpha ((juce::uint8) 76),
          juce::Colour (Palette::glow) },
        { "disabled", juce::Button::buttonNormal, false, panel, juce::Colour (Palette::bronze).withAlpha ((juce::uint8) 128) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        button.setEnabled (c.enabled);
        button.setState (c.state);

        // At 4x the outline (0.1 to 1.1 px) wholly covers pixel row 3, which the fill (from
        // 0.6 px) also covers; the middle has only the fill, since the button has no text.
        const auto image = render (button, 4.0f);
        EXPECT_TRUE (closeTo (pixelAt (image, 160, 48), c.fill)) << pixelAt (image, 160, 48).toString();
        // The edge pixel is the outline laid over the fill, since both cover that row.
        const auto expectedEdge = c.fill.overlaidWith (c.outline);
        EXPECT_TRUE (closeTo (pixelAt (image, 160, 3), expectedEdge)) << pixelAt (image, 160, 3).toString();
    }
}

TEST_F (ButtonDrawing, TextTakesTheStateColour)
{
    // A row of I's puts solid vertical strokes through the middle, so the scan below is sure to
    // find fully covered text pixels.
    button.setButtonText ("IIIIIIII");
    struct Case
    {
        juce::Button::ButtonState state;
        bool enabled;
        juce::uint32 colour;
    };
    const Case cases[] = { { juce::Button::buttonNormal, true, Palette::brightGold },
                           { juce::Button::buttonOver, true, Palette::glow },
                           { juce::Button::buttonNormal, false, Palette::bronze } };

    for (const auto& c : cases)
    {
        button.setEnabled (c.enabled);
        button.setState (c.state);
        const auto image = render (button, 4.0f);

        // The brightest pixel of the text rows is the text colour.
        juce::Colour brightest;
        // Scans image rows 30..66 and columns 60..260, button coordinates 7.5..16.5 down and
        // 15..65 across; brightest starts as the default colour, whose brightness is 0.
        for (int y = 30; y < 66; ++y)
            for (int x = 60; x < 260; ++x)
                if (pixelAt (image, x, y).getBrightness() > brightest.getBrightness())
                    brightest = pixelAt (image, x, y);

        EXPECT_TRUE (closeTo (brightest, juce::Colour (c.colour))) << brightest.toString();
    }
}

TEST (ComboBoxDrawing, NarrowerThanOnePixelDrawsWithoutFailing)
{
    PedalLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);

    // The only expectation is that these degenerate widths and a zero height draw and lay out
    // without failing; nothing in the image is checked.
    juce::Image image (juce::Image::ARGB, 8, 24, true);
    {
        juce::Graphics g (image);
        for (int width : { 0, 1, -3 })
            lookAndFeel.drawComboBox (g, width, 24, false, 0, 0, 0, 24, box);
        lookAndFeel.drawComboBox (g, 0, 0, false, 0, 0, 0, 0, box);
    }

    box.setBounds (0, 0, 0, 24);
    lookAndFeel.positionComboBoxText (box, *dynamic_cast<juce::Label*> (box.getChildComponent (0)));
    box.setLookAndFeel (nullptr);
}

TEST (ComboBoxDrawing, ArrowSitsElevenPixelsLeftOfTheRightEdgeAtAnyWidth)
{
    PedalLookAndFeel lookAndFeel;

    // Two widths show the arrow keeps its distance from the right edge rather than scaling with
    // the box.
    for (int width : { 60, 140 })
    {
        juce::ComboBox box;
        box.setLookAndFeel (&lookAndFeel);
        box.setBounds (0, 0, width, 24);
        const auto image = render (box, 4.0f);
        box.setLookAndFeel (nullptr);

        // The arrow's lowest point, at (w - 10.5, 0.5 h + 2.7) with w = width - 1, h = 23.
        const auto tip = pixelAt (image, juce::roundToInt (4.0f * ((float) width - 11.5f)),
                                  juce::roundToInt (4.0f * 13.9f));
        EXPECT_TRUE (closeTo (tip, juce::Colour (Palette::brightGold), 12)) << width << ": " << tip.toString();

        // Beside it, only the box's fill.
        const auto beside = pixelAt (image, juce::roundToInt (4.0f * ((float) width - 20.0f)), juce::roundToInt (4.0f * 13.9f));
        EXPECT_TRUE (closeTo (beside, juce::Colour (Palette::panel))) << width << ": " << beside.toString();
    }
}
