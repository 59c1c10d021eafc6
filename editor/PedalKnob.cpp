/*
 * Lays out and draws one parameter knob: a DetentSlider attached to a parameter of the value tree
 * state, plus three text rows turned into filled paths. The constructor sets the slider's sweep,
 * zero detent, drag modes and double-click default from the parameter's range, then attaches it.
 * resized splits the bounds into symbol, dial, value and caption areas and builds their outlines.
 * updateValueText rebuilds only the value outline, on every slider change. paint fills the stored
 * paths in colours chosen by the active flag, sending text with script markup through ScriptText
 * and other text through plain text paths.
 */
#include "editor/PedalKnob.h"

#include "editor/Palette.h"
#include "editor/PedalFonts.h"

#include <cmath>

namespace zeqgrit::pedal
{
namespace
{
struct TextRows
{
    // Pixel heights of the three rows; resized clips each to what is left of the component's
    // height.
    int symbol, value, caption;
};

// Heights of the text rows by size class; smaller knobs get smaller type.
TextRows textRowsFor (int sizeClass)
{
    // Any class other than 0 or 1, including negative ones, gets the smallest rows; class 2 gives
    // 10, 10 and 9 px.
    switch (sizeClass)
    {
        case 0:  return { 14, 13, 12 };
        case 1:  return { 12, 11, 10 };
        default: return { 10, 10, 9 };
    }
}

constexpr int centred = juce::Justification::centred;

juce::Colour colour (juce::uint32 argb) { return juce::Colour (argb); }
} // namespace

bool hasScriptMarkup (const juce::String& text)
{
    return text.containsChar ('^') || text.containsChar ('_');
}

int getKnobSizeProperty (const juce::Component& component)
{
    return (int) component.getProperties().getWithDefault ("zeqKnobSize", 0);
}

//==============================================================================
PedalKnob::DetentSlider::DetentSlider() = default;
PedalKnob::DetentSlider::~DetentSlider() = default;

double PedalKnob::DetentSlider::snapValue (double attemptedValue, DragMode mode)
{
    // Only drag values snap; values set with notDragging, such as those coming from the host
    // through the attachment, pass through unchanged. With a -12 to 12 range the half-width is
    // 0.36, so a drag to 0.3 lands on 0 while 0.4 stays.
    if (detentWidth > 0.0 && mode != notDragging && std::abs (attemptedValue) < detentWidth)
        return 0.0;

    return attemptedValue;
}

void PedalKnob::DetentSlider::mouseDown (const juce::MouseEvent& e)
{
    // Kept in screen pixels so mouseUp can measure how far the pointer travelled between press and
    // release.
    mouseDownScreenPos = localPointToGlobal (e.position).roundToInt();
    juce::Slider::mouseDown (e);
}

void PedalKnob::DetentSlider::mouseUp (const juce::MouseEvent& e)
{
    // The reset needs a detent, so it only works on ranges that span zero, and Ctrl must be held
    // at the release.
    if (detentWidth > 0.0 && e.mods.isCtrlDown())
    {
        const auto releasePos = localPointToGlobal (e.position).roundToInt();
        const auto dx = (double) (releasePos.x - mouseDownScreenPos.x);
        const auto dy = (double) (releasePos.y - mouseDownScreenPos.y);

        // The distance is truncated to whole pixels: a 3.9 px move counts as a click, while 4 px
        // counts as a drag and keeps its dragged value.
        if ((int) std::hypot (dx, dy) < resetClickTolerance)
        {
            // The base class handles the release first, and only then is the value forced to zero,
            // with a synchronous notification that the attachment hears.
            juce::Slider::mouseUp (e);
            setValue (0.0, juce::sendNotificationSync);
            return;
        }
    }

    juce::Slider::mouseUp (e);
}

//==============================================================================
PedalKnob::PedalKnob (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
                      const juce::String& symbolText, const juce::String& captionText, int sizeClassToUse)
    : symbol (symbolText),
      caption (captionText),
      sizeClass (sizeClassToUse)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    // Stays null when the tree has no such ID; the knob then gets no detent, no double-click
    // default and no value text.
    parameter = state.getParameter (paramId);
    captionHasMarkup = hasScriptMarkup (caption);

    slider.setRotaryParameters ((float) rotaryStart, (float) rotaryEnd, true);

    if (parameter != nullptr)
    {
        const auto& range = parameter->getNormalisableRange();
        const double lo = range.snapToLegalValue (range.convertFrom0to1 (0.0f));
        const double hi = range.snapToLegalValue (range.convertFrom0to1 (1.0f));

        // The detent is only given when zero lies strictly inside the snapped range. For example,
        // -12 to 12 gives (24) × 0.03 × 0.5 = 0.36, while 0 to 10 gives none.
        if (lo < 0.0 && 0.0 < hi)
            slider.detentWidth = (hi - lo) * detentFraction * 0.5;
    }

    // A plain drag follows the mouse; Ctrl (or Alt) swaps to a fine, velocity-based drag.
    slider.setVelocityBasedMode (false);
    slider.setVelocityModeParameters (0.3, 1, 0.04, true, juce::ModifierKeys::ctrlAltCommandModifiers);

    if (parameter != nullptr)
    {
        const auto& range = parameter->getNormalisableRange();
        // Clamped before conversion so that a normalised default outside 0 to 1 cannot map outside
        // the range.
        const float normalisedDefault = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
        slider.setDoubleClickReturnValue (true, range.snapToLegalValue (range.convertFrom0to1 (normalisedDefault)));
    }

    slider.setWantsKeyboardFocus (true);
    // Keeps the value row in step with every slider change, including the ones the attachment
    // makes when the host moves the parameter.
    slider.onValueChange = [this] { updateValueText(); };
    // The look-and-feel reads this to pick the knob image.
    slider.getProperties().set ("zeqKnobSize", sizeClass);
    addAndMakeVisible (slider);

    // Made after the slider is set up; the attachment then gives the slider the parameter's range
    // and current value.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, paramId, slider);

    slider.setTitle (caption);
    slider.setDescription (caption);
    slider.setHelpText (caption);
    setTitle (caption);

    // The knob ignores clicks but its children take them, so presses on the text rows fall through
    // to whatever lies behind.
    setInterceptsMouseClicks (false, true);
    // Before the first resized valueArea is empty, so this call returns before building any path.
    updateValueText();
}

// Members go in reverse order: the attachment, which listens to the slider, before the slider.
PedalKnob::~PedalKnob() = default;

void PedalKnob::setActive (bool shouldBeActive)
{
    if (shouldBeActive == active)
        return;

    active = shouldBeActive;
    // The look-and-feel reads this property to draw the dial dim; the slider repaints itself
    // because its drawing is separate from this component's.
    slider.getProperties().set ("zeqDim", ! active);
    slider.repaint();
    repaint();
}

void PedalKnob::setDescription (const juce::String& text)
{
    slider.setTooltip (text);
    slider.setDescription (text);
    slider.setHelpText (text);
}

void PedalKnob::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const auto rows = textRowsFor (sizeClass);

    // Rows are taken in the order symbol, caption, value, each limited to what remains. For class
    // 0 at 100 px high: symbol 0 to 14, caption 88 to 100, value 75 to 88, leaving 61 px for the
    // dial.
    const int sh = juce::jmin (h, rows.symbol);
    symbolArea = { 0, 0, w, sh };
    int remaining = h - sh;

    const int ch = juce::jmin (remaining, rows.caption);
    captionArea = { 0, sh + remaining - ch, w, ch };
    remaining -= ch;

    const int vh = juce::jmin (remaining, rows.value);
    valueArea = { 0, sh + remaining - vh, w, vh };
    remaining -= vh;

    if (maxKnobDiameter > 0.0f)
    {
        // The dial is the largest square that fits the leftover height, the width and the cap,
        // centred in that band. With w = 80, 60 px left under a 14 px symbol row and a 48 px cap,
        // d = 48 at (16, 20).
        const float d = juce::jmin ((float) remaining, (float) w, maxKnobDiameter);
        const float x = (float) w / 2.0f - d / 2.0f;
        const float y = (float) remaining / 2.0f + (float) sh - d / 2.0f;
        sliderArea = { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (d), juce::roundToInt (d) };
    }
    else
    {
        // Without a cap the dial fills the band, leaving a 1 px margin on each side and never
        // going negative.
        sliderArea = { 1, sh + 1, juce::jmax (w - 2, 0), juce::jmax (remaining - 2, 0) };
    }

    slider.setBounds (sliderArea);

    symbolScript.setText (symbol, getPedalFont (0.82f * (float) sh, false));
    symbolScript.render (symbolPath, symbolArea.toFloat(), centred);

    if (captionHasMarkup)
    {
        captionScript.setText (caption, getPedalFont (0.92f * (float) ch, false));
        captionScript.render (captionMarkupPath, captionArea.toFloat(), centred);
    }
    else
    {
        const float fontHeight = 0.8f * (float) ch;
        // Plain captions are upper-cased and use the framework's default font at 80% of the row.
        // The spacing argument is 0.144 times the row height, 1.728 for a 12 px row.
        makeSpacedTextPath (captionPlain, caption.toUpperCase(), juce::Font (fontHeight, juce::Font::plain),
                            captionArea.toFloat(), 0.12f * 1.2f * (float) ch, centred);
    }

    // Clearing the stored texts makes the next comparison fail, so the value outline is rebuilt at
    // the new size even if the value is unchanged.
    valuePlain.path.clear();
    valuePlain.text.clear();
    valueMarkup.text.clear();
    updateValueText();
}

void PedalKnob::updateValueText()
{
    if (parameter == nullptr)
        return;

    // A non-empty label is appended after a space: "3.5" with "dB" becomes "3.5 dB".
    auto text = parameter->getCurrentValueAsText();
    const auto label = parameter->getLabel();

    if (label.isNotEmpty())
        text << " " << label;

    if (valueArea.getWidth() < 1 || valueArea.getHeight() < 1)
        return;

    const auto font = getPedalFont (0.92f * (float) valueArea.getHeight(), false);

    if (hasScriptMarkup (text))
    {
        // Unchanged text skips the rebuild; resized clears the stored text to force one.
        if (text == valueMarkup.text)
            return;

        valueMarkup.text = text;
        // Only one of the two value outlines stays filled at a time, so a switch between markup
        // and plain text leaves no stale path behind.
        clearTextPath (valuePlain);
        valueScript.setText (text, font);
        valueScript.render (valueMarkup.path, valueArea.toFloat(), centred);
        repaint (valueArea);
        return;
    }

    clearTextPath (valueMarkup);

    if (text == valuePlain.text)
        return;

    makeFittedTextPath (valuePlain, text, font, valueArea.toFloat(), centred);
    repaint (valueArea);
}

void PedalKnob::paint (juce::Graphics& g)
{
    if (! symbolPath.isEmpty())
    {
        g.setColour (colour (active ? Palette::gold : Palette::bronze));
        g.fillPath (symbolPath);
    }

    // Markup wins when its path is non-empty; otherwise the plain outline is used.
    const auto& valuePath = ! valueMarkup.path.isEmpty() ? valueMarkup.path : valuePlain.path;

    if (! valuePath.isEmpty())
    {
        g.setColour (colour (active ? Palette::brightGold : Palette::bronze));
        g.fillPath (valuePath);
    }

    // Unlike the other rows, a dim caption is bronze at 60% opacity rather than plain bronze.
    const auto captionColour = active ? colour (Palette::gold) : colour (Palette::bronze).withAlpha (0.6f);

    if (captionHasMarkup)
    {
        g.setColour (captionColour);
        g.fillPath (captionMarkupPath);
    }
    else
    {
        fillAndOutline (captionPlain.path, g, captionColour, 0.3f);
    }
}
} // namespace zeqgrit::pedal
