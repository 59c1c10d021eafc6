/*
 * Draws the pedal's controls. The constructor fills the colour table from the palette, and the
 * overrides draw pill-shaped text buttons, inset combo boxes and rotary knobs. A knob is drawn in
 * layers, back to front: a ring of scale dots, a drop shadow, the rotated knob image, a fixed
 * sheen, rim light and shade arcs, a dimming disc when not lit, and a focus ring. The slider's
 * "zeqKnobSize" and "zeqDim" properties choose the image and the lit state. Strokes go through
 * strokeVisible, so empty clips and segment-less paths are skipped.
 */
#include "editor/PedalLookAndFeel.h"

#include "editor/ImageRoutines.h"
#include "editor/Palette.h"
#include "editor/PedalAssets.h"
#include "editor/PedalFonts.h"
#include "editor/TextPath.h"

namespace zeqgrit::pedal
{
namespace
{
juce::Colour colourOf (juce::uint32 argb)
{
    return juce::Colour (argb);
}

// alpha is a byte from 0 to 255: 153 is 60% and 76 about 30%.
juce::Colour black (juce::uint8 alpha)
{
    return juce::Colours::black.withAlpha (alpha);
}

// Strokes only what can show: an empty clip, or a path of bare move-tos, draws nothing.
void strokeVisible (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke)
{
    if (! g.isClipEmpty() && pathHasSegments (path))
        g.strokePath (path, stroke);
}

juce::PathStrokeType curvedStroke (float thickness)
{
    // Rounded joints and caps, so the chevron's point and the arc ends come out smooth.
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// Knob proportions, relative to the knob square's side d or the knob image's side S.
constexpr float imageToSquare = 0.88f;      // S = 0.88 d
constexpr float shadowToImage = 1.18f;      // the drop shadow's diameter over S
constexpr float shadowDrop = 3.0f;          // pixels the shadow sits below the knob
constexpr float sheenToImage = 0.74f;       // the sheen disc's diameter over S
constexpr float rimLightHalfArc = 2.3f;     // radians either side of twelve o'clock
// Radians clockwise from twelve o'clock, centred on pi (six o'clock) and about 68 degrees wide.
constexpr float rimShadeStart = 2.55f, rimShadeEnd = 3.73f;
// Eleven dots split the sweep into tenths; drawRotarySlider's lighting test uses 10 to match.
constexpr int scaleDots = 11;
} // namespace

PedalLookAndFeel::PedalLookAndFeel()
{
    using namespace Palette;

    // Colour IDs mapped to palette colours; any component drawn with this look-and-feel gets them
    // unless it sets its own.
    const std::pair<int, juce::Colour> table[] = {
        { juce::Slider::rotarySliderFillColourId, colourOf (brightGold) },
        { juce::Slider::rotarySliderOutlineColourId, colourOf (bronze) },
        { juce::TextButton::buttonColourId, colourOf (ink) },
        { juce::TextButton::textColourOffId, colourOf (brightGold) },
        { juce::TextButton::textColourOnId, colourOf (glow) },
        { juce::ComboBox::backgroundColourId, colourOf (panel) },
        { juce::ComboBox::textColourId, colourOf (brightGold) },
        { juce::ComboBox::outlineColourId, colourOf (gold) },
        { juce::ComboBox::arrowColourId, colourOf (brightGold) },
        { juce::ComboBox::focusedOutlineColourId, colourOf (glow) },
        { juce::PopupMenu::backgroundColourId, colourOf (panel) },
        { juce::PopupMenu::textColourId, colourOf (brightGold) },
        { juce::PopupMenu::headerTextColourId, colourOf (gold) },
        { juce::PopupMenu::highlightedBackgroundColourId, colourOf (gold).withAlpha (0.45f) },
        { juce::PopupMenu::highlightedTextColourId, colourOf (glow) },
        { juce::AlertWindow::backgroundColourId, colourOf (panel) },
        { juce::AlertWindow::textColourId, colourOf (brightGold) },
        { juce::AlertWindow::outlineColourId, colourOf (gold) },
        { juce::TextEditor::backgroundColourId, colourOf (panel) },
        { juce::TextEditor::textColourId, colourOf (brightGold) },
        { juce::TextEditor::outlineColourId, colourOf (rule) },
        { juce::TextEditor::focusedOutlineColourId, colourOf (brightGold) },
        { juce::TextEditor::highlightColourId, colourOf (gold).withAlpha (0.4f) },
        { juce::CaretComponent::caretColourId, colourOf (glow) },
        { juce::ToggleButton::textColourId, colourOf (gold) },
        { juce::ToggleButton::tickColourId, colourOf (brightGold) },
        { juce::ToggleButton::tickDisabledColourId, colourOf (rule) },
        { juce::TooltipWindow::backgroundColourId, colourOf (panel) },
        { juce::TooltipWindow::textColourId, colourOf (gold) },
        { juce::TooltipWindow::outlineColourId, colourOf (gold) },
    };

    for (const auto& [id, colour] : table)
        setColour (id, colour);
}

PedalLookAndFeel::~PedalLookAndFeel() = default;

//==============================================================================
void PedalLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const float bw = (float) button.getWidth(), bh = (float) button.getHeight();
    // The shape is 1.2 px smaller and starts at 0.6 px, so the 1 px stroke stays inside the
    // bounds; jmax keeps zero-sized buttons from going negative.
    const float w = juce::jmax (bw - 1.2f, 0.0f), h = juce::jmax (bh - 1.2f, 0.0f);

    buttonPath.clear();
    // A corner radius of half the height makes both ends semicircles.
    buttonPath.addRoundedRectangle (0.6f, 0.6f, w, h, h / 2.0f);

    // The background colour passed in by the framework is ignored: the fill is gold at 30% when
    // pressed, otherwise panel.
    g.setColour (shouldDrawButtonAsDown ? colourOf (Palette::gold).withAlpha (0.3f) : colourOf (Palette::panel));
    g.fillPath (buttonPath);

    const bool enabled = button.isEnabled();
    // Disabled takes precedence over hover, and hover over the normal outline.
    g.setColour (! enabled                       ? colourOf (Palette::bronze).withAlpha (0.5f)
                 : shouldDrawButtonAsHighlighted ? colourOf (Palette::glow)
                                                 : colourOf (Palette::brightGold).withAlpha (0.85f));
    strokeVisible (g, buttonPath, juce::PathStrokeType (1.0f));

    // Focus adds a wider translucent stroke over the same outline.
    if (button.hasKeyboardFocus (false))
    {
        g.setColour (colourOf (Palette::glow).withAlpha (0.45f));
        strokeVisible (g, buttonPath, juce::PathStrokeType (2.0f));
    }
}

juce::Font PedalLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The height is 46% of the button, clamped to 7 to 13: a 20 px button gets 9.2, a 40 px one
    // gets 13.
    return getPedalFont (juce::jlimit (7.0f, 13.0f, 0.46f * (float) buttonHeight), false);
}

void PedalLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                       bool shouldDrawButtonAsHighlighted, bool)
{
    const bool enabled = button.isEnabled();
    g.setColour (! enabled                       ? colourOf (Palette::bronze)
                 : shouldDrawButtonAsHighlighted ? colourOf (Palette::glow)
                                                 : colourOf (Palette::brightGold));
    g.setFont (getTextButtonFont (button, button.getHeight()));
    // The text is drawn across the whole button and centred, without ellipsis when it is too long.
    g.drawText (button.getButtonText(), juce::Rectangle<float> ((float) button.getWidth(), (float) button.getHeight()),
                juce::Justification::centred, false);
}

juce::Font PedalLookAndFeel::getPopupMenuFont()
{
    return getPedalFont (12.5f, false);
}

//==============================================================================
void PedalLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                     juce::ComboBox& box)
{
    // Sizes shrink by 1 px and shapes start at 0.5, so edges fall on pixel centres; jmax keeps a
    // zero-sized box from going negative.
    const float w = (float) juce::jmax (width - 1, 0), h = (float) juce::jmax (height - 1, 0);
    const bool hovered = box.isMouseOver (true);

    g.setColour (colourOf (Palette::panel));
    g.fillRoundedRectangle (0.5f, 0.5f, w, h, 3.0f);

    // A dark line under the top edge reads as the box being set into the face.
    g.setColour (black (153));
    g.fillRect (3.5f, 1.5f, juce::jmax (0.0f, (w + 0.5f) - 3.0f), 1.5f);

    g.setColour (colourOf (hovered ? Palette::glow : Palette::gold));
    // The outline is 1 px wide and turns glow while the pointer is over the box or any of its
    // children.
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 3.0f, 1.0f);

    // A chevron 7 px wide and 4 px tall, centred 11 px in from the right edge; a 101 px wide box
    // puts its point at x = 89.5.
    const float ax = w + 0.5f - 11.0f, my = 0.5f * h + 0.5f;
    juce::Path arrow;
    arrow.startNewSubPath (ax - 3.5f, my - 1.8f);
    arrow.lineTo (ax, my + 2.2f);
    arrow.lineTo (ax + 3.5f, my - 1.8f);

    g.setColour (colourOf (hovered ? Palette::glow : Palette::brightGold));
    strokeVisible (g, arrow, curvedStroke (1.3f));
}

juce::Font PedalLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return getPedalFont (11.5f, false);
}

void PedalLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Inset 7 px on the left, leaving 15 px on the right for the chevron.
    label.setBounds (7, 1, box.getWidth() - 22, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void PedalLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                         juce::Slider& slider)
{
    // The knob uses the largest square centred in the bounds: 80 × 60 at (0, 0) gives d = 60, left
    // = 10, top = 0 and centre (40, 30).
    const float d = (float) juce::jmin (width, height);
    const float r = d / 2.0f;
    const float left = (float) x + (float) width / 2.0f - r;
    const float top = (float) y + (float) height / 2.0f - r;
    const float cx = left + r, cy = top + r;
    // With PedalKnob's angles, 1.25 pi to 2.75 pi, the sweep is 1.5 pi.
    const float sweep = rotaryEndAngle - rotaryStartAngle;

    // The knob is drawn dim when the slider is disabled or when the property asks for it.
    const bool lit = slider.isEnabled() && ! (bool) slider.getProperties().getWithDefault ("zeqDim", false);

    // Scale: eleven dots, lit up to the position while the knob is live.
    const float dotRadius = juce::jmax (0.02f * d, 0.8f);
    // Dots sit 3.5% of d inside the square, at least 1.2 px, with a radius of 2% of d, at least
    // 0.8 px.
    const float scaleRadius = r - juce::jmax (0.035f * d, 1.2f);

    for (int i = 0; i < scaleDots; ++i)
    {
        const float angle = rotaryStartAngle + ((float) i / (float) (scaleDots - 1)) * sweep;
        const auto dot = juce::Point<float> (cx, cy).getPointOnCircumference (scaleRadius, angle);

        // Dot i lights when i is at most 10 times the position, so 0.35 lights dots 0 to 3; the
        // small epsilon keeps the last dot lit at exactly 1.0.
        if (lit)
            g.setColour (colourOf ((float) i <= 10.0f * sliderPos + 0.001f ? Palette::brightGold : Palette::bronze));
        else
            g.setColour (colourOf (Palette::bronze).withAlpha (0.55f));

        g.fillEllipse (juce::Rectangle<float> (2.0f * dotRadius, 2.0f * dotRadius).withCentre (dot));
    }

    // Drop shadow, falling a little below the knob.
    const float S = imageToSquare * d;
    // With d = 60: S = 52.8 and D is about 62.3, so the shadow reaches just past the square.
    const float D = shadowToImage * S;
    {
        const juce::Point<float> centre (cx, cy + shadowDrop);
        // A dim knob's shadow has 45% of the lit strength: 0.18 against 0.4.
        const float a0 = lit ? 0.4f : 0.45f * 0.4f;
        juce::ColourGradient shadow (juce::Colours::black.withAlpha (a0), centre,
                                     juce::Colours::transparentBlack, centre.translated (0.0f, D / 2.0f), true);
        shadow.addColour (0.6, juce::Colours::black.withAlpha (0.94f * a0));
        shadow.addColour (0.8, juce::Colours::black.withAlpha (0.36f * a0));
        g.setGradientFill (shadow);
        g.fillEllipse (juce::Rectangle<float> (D, D).withCentre (centre));
    }

    // The knob image, turned to the position (the art points to twelve o'clock).
    const int sizeClass = (int) slider.getProperties().getWithDefault ("zeqKnobSize", 0);
    const auto knobArea = juce::Rectangle<float> (S, S).withCentre ({ cx, cy });
    // The angle is start plus position times sweep; with PedalKnob's angles, mid-position gives 2
    // pi, pointing straight up as the art does.
    drawImageRotated (g, getMainDisplayAssets().knobImage (sizeClass), knobArea,
                      rotaryStartAngle + sliderPos * sweep, 1.0f);

    // Sheen from the upper left; it does not turn with the knob.
    {
        const float H = sheenToImage * S;
        // A fixed diagonal gradient from a faint white at the upper left, clear by 42%, to black
        // of alpha 76 (36 when dim) at the lower right.
        juce::ColourGradient sheen (juce::Colours::white.withAlpha (lit ? 0.085f : 0.03f),
                                    cx - H / 2.0f + 0.22f * H, cy - H / 2.0f,
                                    black (lit ? 76 : 36), cx + H / 2.0f, cy + H / 2.0f, false);
        sheen.addColour (0.42, juce::Colours::transparentBlack);
        g.setGradientFill (sheen);
        g.fillEllipse (juce::Rectangle<float> (H, H).withCentre ({ cx, cy }));
    }

    // Rim light along the top of the skirt and shade along its bottom.
    const float rimRadius = S / 2.0f - juce::jmax (0.028f * S, 0.6f);
    {
        juce::Path rimLight;
        // From -2.3 to 2.3 radians about twelve o'clock, roughly 264 degrees, leaving the bottom
        // for the shade arc.
        rimLight.addCentredArc (cx, cy, rimRadius, rimRadius, 0.0f, -rimLightHalfArc, rimLightHalfArc, true);
        g.setColour (juce::Colours::white.withAlpha (lit ? 0.2f : 0.07f));
        strokeVisible (g, rimLight, curvedStroke (juce::jmax (0.035f * S, 0.9f)));

        juce::Path rimShade;
        rimShade.addCentredArc (cx, cy, rimRadius, rimRadius, 0.0f, rimShadeStart, rimShadeEnd, true);
        g.setColour (juce::Colours::black.withAlpha (lit ? 0.38f : 0.18f));
        strokeVisible (g, rimShade, curvedStroke (juce::jmax (0.03f * S, 0.8f)));
    }

    if (! lit)
    {
        // The ink disc darkens the image itself, on top of the weaker shadow, sheen and rim
        // already used for the dim state.
        g.setColour (colourOf (Palette::ink).withAlpha (0.52f));
        g.fillEllipse (knobArea);
    }

    if (slider.hasKeyboardFocus (false))
    {
        // The focus ring's 1.2 px stroke sits half a pixel inside the knob square.
        const float side = juce::jmax (d - 1.0f, 0.0f);
        g.setColour (colourOf (Palette::glow).withAlpha (0.5f));
        g.drawEllipse (left + 0.5f, top + 0.5f, side, side, 1.2f);
    }
}

void PedalLookAndFeel::drawCornerResizer (juce::Graphics&, int, int, bool, bool)
{
}
} // namespace zeqgrit::pedal
