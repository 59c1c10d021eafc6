/*
 * Builds the help overlay: one row per help-table topic. Each row holds a demo control of the
 * topic's kind, bound to the live parameter state but unable to take mouse clicks or keyboard
 * focus. The rows sit in a content component inside a viewport that scrolls vertically only. The
 * panel paints a dark sheet, a heading, a hint and a close cross. A click outside the inner box, a
 * click on the close box, or a plain Escape calls onDismiss. OverlayFocusRing keeps Tab inside the
 * overlay, and tick() forwards animation steps to the switch demos.
 */
#include "editor/HelpOverlay.h"

#include "editor/BatSwitch.h"
#include "editor/Footswitch.h"
#include "editor/Palette.h"
#include "editor/PedalFonts.h"
#include "editor/PedalKnob.h"
#include "editor/PedalLookAndFeel.h"
#include "editor/Rocker.h"
#include "plugin/ParameterIDs.h"

#include <algorithm>
#include <cmath>

namespace zeqgrit::pedal
{
namespace
{
juce::String fromUtf8 (const char* text)
{
    // A null field becomes an empty string, so optional table fields can be passed straight
    // through.
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
}

juce::Colour colour (juce::uint32 argb)
{
    return juce::Colour (argb);
}

int whole (float v)
{
    // Rounds to the nearest integer. Ties go to even under the default rounding mode.
    return (int) std::nearbyint (v);
}

// A demo control only shows: neither it nor any of its parts may take the keyboard focus.
void keepFocusOut (juce::Component& component)
{
    component.setWantsKeyboardFocus (false);
    component.setMouseClickGrabsKeyboardFocus (false);

    // Recurses through the children, because a demo control may contain focusable parts of its
    // own.
    for (auto* child : component.getChildren())
        keepFocusOut (*child);
}

// Tab order inside the overlay, round and round: the overlay itself, then whatever inside it
// takes the focus (the list, for its arrow keys), then the overlay again. The framework's own
// traverser would go on to the overlay's siblings, the face's controls beneath it.
class OverlayFocusRing : public juce::ComponentTraverser
{
public:
    explicit OverlayFocusRing (juce::Component& overlayToUse) : overlay (overlayToUse) {}

    juce::Component* getDefaultComponent (juce::Component* parent) override
    {
        // The default component is whatever the standard keyboard traverser would choose inside
        // the parent.
        return juce::KeyboardFocusTraverser().getDefaultComponent (parent);
    }

    juce::Component* getNextComponent (juce::Component* current) override { return step (current, 1); }
    juce::Component* getPreviousComponent (juce::Component* current) override { return step (current, -1); }

    std::vector<juce::Component*> getAllComponents (juce::Component*) override
    {
        auto ring = juce::KeyboardFocusTraverser().getAllComponents (&overlay);
        // The overlay goes first, so Escape can reach it even when nothing inside takes focus.
        ring.insert (ring.begin(), &overlay);
        return ring;
    }

private:
    juce::Component* step (juce::Component* current, int direction)
    {
        const auto ring = getAllComponents (&overlay);
        const auto it = std::find (ring.begin(), ring.end(), current);

        // If focus is outside the ring, the next Tab returns it to the overlay.
        if (it == ring.end())
            return &overlay;

        const auto size = (int) ring.size();
        // Adding size before the modulo keeps the index non-negative. Example: ring [overlay,
        // list] with current = overlay (index 0) and direction -1 gives (0 - 1 + 2) % 2 = 1, the
        // list.
        return ring[(size_t) (((int) (it - ring.begin()) + direction + size) % size)];
    }

    juce::Component& overlay;
};

// The live knob's largest dial in a help row.
constexpr float demoKnobDiameter = 56.0f;
} // namespace

HelpPanel::Entry::Entry (juce::AudioProcessorValueTreeState& state, PedalLookAndFeel& pedalLookAndFeel, const HelpTopic& topic)
    : paramId (fromUtf8 (topic.paramId)),
      kind ((int) topic.kind),
      title (fromUtf8 (topic.label)),
      text (fromUtf8 (topic.text))
{
    switch (topic.kind)
    {
        case HelpTopic::knob:
        {
            // A knob topic's extra text, when present, replaces its label as the caption under the
            // demo knob.
            const auto caption = topic.extra != nullptr ? fromUtf8 (topic.extra) : fromUtf8 (topic.label);
            auto knob = std::make_unique<PedalKnob> (state, paramId, fromUtf8 (topic.symbol), caption, 0);
            // The knob's diameter is capped for the row, and its layout is redone with that cap.
            knob->maxKnobDiameter = demoKnobDiameter;
            knob->resized();
            demo = std::move (knob);
            break;
        }

        case HelpTopic::twoWaySwitch:
            demo = std::make_unique<BatSwitch> (state, paramId, fromUtf8 (topic.optionA), fromUtf8 (topic.optionB));
            break;

        case HelpTopic::bandRocker:
            demo = std::make_unique<Rocker> (state, paramId, fromUtf8 (topic.optionA), fromUtf8 (topic.optionB));
            break;

        case HelpTopic::footswitch:
        // Any kind not listed above also builds a footswitch demo.
        default:
        {
            // The bypass is the stomp switch whose LED shows the effect on; the others light
            // when their mode is on and wear the play-button body.
            const bool isBypass = paramId == ParamIDs::bypass;
            // For bypass, the LED is inverted: it is lit while the toggle is off, and the plain
            // footswitch body is drawn.
            demo = std::make_unique<Footswitch> (state, paramId, fromUtf8 (topic.optionA), isBypass,
                                                 isBypass ? 0 : Footswitch::playButtonStyle);
            break;
        }
    }

    // The look-and-feel is only pointed to. The destructor clears it before the demo goes, and
    // must keep that order.
    demo->setLookAndFeel (&pedalLookAndFeel);
    // Neither the demo nor its children take clicks, so the demo only reflects the parameter.
    demo->setInterceptsMouseClicks (false, false);
    keepFocusOut (*demo);
    addAndMakeVisible (*demo);
}

HelpPanel::Entry::~Entry()
{
    // Detaches the look-and-feel before the demo is destroyed.
    demo->setLookAndFeel (nullptr);
    demo.reset();
}

void HelpPanel::Entry::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The demo column is capped at the row's width.
    const float left = juce::jmin (w, (float) demoColumn);

    juce::Rectangle<float> demoArea;

    switch (kind)
    {
        case HelpTopic::knob:
            demoArea = { 22.0f, 6.0f, juce::jmax (left - 44.0f, 0.0f), juce::jmax (h - 12.0f, 0.0f) };
            break;

        case HelpTopic::twoWaySwitch:
        case HelpTopic::bandRocker:
            demoArea = { 4.0f, 26.0f, juce::jmax (left - 8.0f, 0.0f), juce::jmax (h - 52.0f, 0.0f) };
            break;

        default:
        {
            const float width = juce::jmin (1.1f * h, left);
            // Example for a footswitch row with h = 92: width = 101.2 and x = (148 - 101.2) / 2 =
            // 23.4.
            demoArea = { (left - width) / 2.0f, 5.0f, width, h - 10.0f };
            break;
        }
    }

    // The height is clamped at zero because the default case's h - 10 is not clamped above.
    demo->setBounds (whole (demoArea.getX()), whole (demoArea.getY()), whole (demoArea.getWidth()),
                     juce::jmax (0, whole (demoArea.getHeight())));

    float columnX = left;
    float columnWidth = w - left;
    const float leftGap = juce::jmin (10.0f, columnWidth);
    columnX += leftGap;
    columnWidth -= leftGap;
    // The text column starts 10 px right of the demo column and keeps an 8 px right margin. Each
    // gap shrinks to fit, so the width never goes negative. Example: w = 600 gives x = 158 and
    // width = 434.
    columnWidth -= juce::jmin (8.0f, columnWidth);

    // Both paths are cleared first, so a row that becomes too small draws no stale text.
    clearTextPath (titlePath);
    clearTextPath (textPath);

    const float titleHeight = juce::jmin (h, 22.0f);
    makeSpacedTextPath (titlePath, title.toUpperCase(), getPedalFont (14.0f, true), { columnX, 0.0f, columnWidth, titleHeight },
                        1.6f, juce::Justification::centredLeft);

    const float textTop = titleHeight + 2.0f;
    const float textHeight = juce::jmax (h - titleHeight - 2.0f, 0.0f);
    textPath.text = text;

    if (text.isNotEmpty() && columnWidth > 0.0f && textHeight > 0.0f)
    {
        juce::GlyphArrangement glyphs;
        // The text is wrapped into at most four lines, with no horizontal squashing (minimum scale
        // 1.0).
        glyphs.addFittedText (getPedalFont (12.5f, false), text, columnX, textTop, columnWidth, textHeight,
                              juce::Justification::topLeft, 4, 1.0f);
        glyphs.createPath (textPath.path);
    }
}

void HelpPanel::Entry::paint (juce::Graphics& g)
{
    if (! titlePath.path.isEmpty())
    {
        g.setColour (colour (Palette::brightGold));
        g.fillPath (titlePath.path);
    }

    if (! textPath.path.isEmpty())
    {
        g.setColour (colour (Palette::gold));
        g.fillPath (textPath.path);
    }

    g.setColour (colour (Palette::bronze).withAlpha ((juce::uint8) 0x59));
    // A 1 px separator runs along the row's bottom from the demo column's right edge.
    g.fillRect (demoColumn, getHeight() - 1, getWidth() - demoColumn, 1);
}

HelpPanel::HelpPanel (juce::AudioProcessorValueTreeState& state, PedalLookAndFeel& pedalLookAndFeel)
{
    // Rows follow the table's index order.
    for (int i = 0; i < numHelpTopics; ++i)
    {
        auto entry = std::make_unique<Entry> (state, pedalLookAndFeel, getHelpTopic (i));
        content.addAndMakeVisible (*entry);
        entries.push_back (std::move (entry));
    }

    // The viewport does not own the content, which is a member of this panel.
    viewport.setViewedComponent (&content, false);
    // The vertical bar shows only when the list overflows. There is never a horizontal bar.
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, colour (Palette::bronze));
    addAndMakeVisible (viewport);

    // The panel itself takes focus so that Escape reaches keyPressed().
    setWantsKeyboardFocus (true);
    setOpaque (false);
}

HelpPanel::~HelpPanel() = default;

juce::Rectangle<float> HelpPanel::getInnerBox() const
{
    // Example: a 300 × 200 panel gives an inner box of 208 × 108 at (46, 46). Below 92 px, a side
    // becomes 0.
    return { innerInset, innerInset, juce::jmax ((float) getWidth() - 2.0f * innerInset, 0.0f),
             juce::jmax ((float) getHeight() - 2.0f * innerInset, 0.0f) };
}

void HelpPanel::resized()
{
    const auto inner = getInnerBox();
    const float w = inner.getWidth();
    const float h = inner.getHeight();

    const float header = juce::jmin (h, 78.0f);
    const float closeSide = juce::jmin (w, 36.0f);
    // The close box sits 8 px in from the inner box's top-right corner. Its width shrinks on a
    // narrow box, but its height stays 36.
    closeBox = { inner.getRight() - 8.0f - closeSide, inner.getY() + 8.0f, closeSide, 36.0f };

    const float headingRow = juce::jmin (header, 40.0f);
    const float textX = inner.getX() + 20.0f;
    // The heading width leaves room for the close box plus 40 px of margins.
    const float textWidth = juce::jmax (w - closeSide - 40.0f, 0.0f);

    clearTextPath (headingPath);
    clearTextPath (hintPath);

    makeSpacedTextPath (headingPath, "WHAT EVERYTHING DOES", getTitleFont (19.0f),
                        { textX, inner.getY() + 12.0f, textWidth, juce::jmax (headingRow - 12.0f, 0.0f) }, 3.0f,
                        juce::Justification::centredLeft);
    makeSpacedTextPath (hintPath, "CLICK ANYWHERE OUTSIDE TO GO BACK", getPedalFont (10.5f, false),
                        { textX, inner.getY() + headingRow, textWidth, juce::jmin (header - headingRow, 18.0f) }, 1.2f,
                        juce::Justification::centredLeft);

    // The viewport fills the inner box below the header, with 14 px margins at the sides and
    // bottom.
    viewport.setBounds (whole (inner.getX() + 14.0f), whole (inner.getY() + header), whole (juce::jmax (w - 28.0f, 0.0f)),
                        whole (juce::jmax (h - header - 14.0f, 0.0f)));

    // Sizing the content can bring in the vertical scroll bar, which narrows what is visible:
    // size it again so that no row hides under the bar.
    const int listHeight = rowHeight * (int) entries.size();
    // Example: 24 rows × 92 = 2208 px of list height.
    content.setSize (viewport.getMaximumVisibleWidth(), listHeight);

    if (content.getWidth() != viewport.getMaximumVisibleWidth())
        content.setSize (viewport.getMaximumVisibleWidth(), listHeight);

    for (size_t i = 0; i < entries.size(); ++i)
        entries[i]->setBounds (0, rowHeight * (int) i, content.getWidth(), rowHeight);
}

void HelpPanel::paint (juce::Graphics& g)
{
    // The nearly opaque ink fill covers the whole component, including the margin outside the
    // inner box.
    g.fillAll (colour (Palette::ink).withAlpha ((juce::uint8) 0xF6));

    g.setColour (colour (Palette::bronze).withAlpha ((juce::uint8) 0x8C));
    g.drawRoundedRectangle (getInnerBox(), 4.0f, 1.0f);

    if (! headingPath.path.isEmpty())
    {
        g.setColour (colour (Palette::brightGold));
        g.fillPath (headingPath.path);
    }

    if (! hintPath.path.isEmpty())
    {
        g.setColour (colour (Palette::bronze));
        g.fillPath (hintPath.path);
    }

    // The cross is inset 7 px inside the close box.
    const juce::Rectangle<float> cross (closeBox.getX() + 7.0f, closeBox.getY() + 7.0f,
                                        juce::jmax (closeBox.getWidth() - 14.0f, 0.0f),
                                        juce::jmax (closeBox.getHeight() - 14.0f, 0.0f));
    g.setColour (colour (closeHover ? Palette::glow : Palette::gold));
    g.drawLine (cross.getX(), cross.getY(), cross.getRight(), cross.getBottom(), 1.4f);
    g.drawLine (cross.getRight(), cross.getY(), cross.getX(), cross.getBottom(), 1.4f);
}

void HelpPanel::repaintCloseBox()
{
    // Expanded by 2 px so the stroke ends at the box edge are repainted too.
    repaint (closeBox.toNearestInt().expanded (2));
}

void HelpPanel::mouseMove (const juce::MouseEvent& e)
{
    const bool over = closeBox.contains (e.position);

    // Repaints only when the hover state changes, not on every move.
    if (over != closeHover)
    {
        closeHover = over;
        repaintCloseBox();
    }
}

void HelpPanel::mouseExit (const juce::MouseEvent&)
{
    if (closeHover)
    {
        closeHover = false;
        repaintCloseBox();
    }
}

void HelpPanel::mouseUp (const juce::MouseEvent& e)
{
    // Without a handler, clicks do nothing. The panel never hides itself.
    if (onDismiss == nullptr)
        return;

    // A click counts as outside when it lands in the inset margin. The close box counts too.
    if (! getInnerBox().contains (e.position) || closeBox.contains (e.position))
        onDismiss();
}

bool HelpPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Only an unmodified Escape dismisses. Other keys return false and pass on to the parent.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown() && onDismiss != nullptr)
    {
        onDismiss();
        return true;
    }

    return false;
}

std::unique_ptr<juce::ComponentTraverser> HelpPanel::createKeyboardFocusTraverser()
{
    return std::make_unique<OverlayFocusRing> (*this);
}

void HelpPanel::tick()
{
    for (auto& entry : entries)
    {
        // Only BatSwitch and Footswitch demos animate; knobs and rockers are skipped. The repaint
        // flag is not used here.
        if (auto* bat = dynamic_cast<BatSwitch*> (entry->demo.get()))
            bat->updateGlow();
        else if (auto* foot = dynamic_cast<Footswitch*> (entry->demo.get()))
            foot->updateAnimation();
    }
}
} // namespace zeqgrit::pedal
