// The layout of the pedal face. The editor always lays the panel out at its design size under a
// scaling transform, so every number here is in design pixels.

#include "editor/HelpOverlay.h"
#include "editor/PedalPanel.h"

#include <cmath>

namespace zeqgrit::pedal
{
namespace
{
// The content column's side margins, the stack's top and bottom margin, the rows area's left edge
// and its inset from the content column's right end: the rows leave equal margins on the face,
// so they sit on its centre line.
constexpr float columnMargin = 20.0f;
constexpr float stackMargin = 18.0f;
constexpr float rowsLeft = 646.0f / 9.0f;
constexpr float rowsRightInset = 466.0f / 9.0f;

// Band heights and the gaps between them, top to bottom.
constexpr float eyeBand = 218.0f;
constexpr float eyeAspect = 1.34f;
constexpr float eyeMaxWidthShare = 0.3f;
constexpr float eyeGap = 2.0f;
constexpr float markBand = 22.0f;
constexpr float subtitleBand = 13.0f;
constexpr float headGap = 6.9f;
constexpr float stripBand = 46.0f;
constexpr float stripWidthShare = 0.74f;
constexpr float mainRowBand = 120.0f;
constexpr float rowGap = 6.0f;
constexpr float triodeRowBand = 103.8f;
constexpr float chordRowBand = 95.9f;
constexpr float chordRowWidthShare = 0.72f;

// Frames: the outer frame's corner cut and side tab, the inner frame's, and its inset.
constexpr float frameCut = 9.0f, frameTab = 5.0f;
constexpr float innerCut = 6.0f, innerTab = 3.0f, innerInset = 3.0f;

// The row labels sit on the top edge of their frame.
constexpr float labelInset = 18.0f;
constexpr float labelWidth = 60.0f, labelHeight = 11.0f;

// The bat switch's cell is the golden ratio to the power -5 of the row, widened by 1.6.
constexpr float batCellShare = 0.090169944f * 1.6f;

// The flow line's dots and arrow head.
constexpr float flowDot = 5.2f;
constexpr float arrowLength = 1.7f * flowDot;
constexpr float arrowHalfWidth = 0.85f * flowDot;

// Each coordinate to the nearest integer, halves to even.
int whole (float v)
{
    return (int) std::nearbyint (v);
}

juce::Rectangle<int> whole (juce::Rectangle<float> r)
{
    return { whole (r.getX()), whole (r.getY()), whole (r.getWidth()), whole (r.getHeight()) };
}

// A stack of bands taken from the top: each takes what it asks for, or what is left.
struct Stack
{
    float top, remaining;

    float take (float n)
    {
        const float taken = juce::jmin (n, remaining);
        const float at = top;
        top += taken;
        remaining -= taken;
        lastHeight = taken;
        return at;
    }

    float lastHeight = 0.0f;
};
} // namespace

juce::Rectangle<float> PedalPanel::layoutRowFrame (juce::Rectangle<float> f, int rowIndex, bool hasCaption)
{
    makeNotchedFramePath (rowFrames[(size_t) rowIndex], f, frameCut, frameTab);
    makeNotchedFramePath (rowInnerFrames[(size_t) rowIndex],
                          { f.getX() + innerInset, f.getY() + innerInset, juce::jmax (f.getWidth() - 2.0f * innerInset, 0.0f),
                            juce::jmax (f.getHeight() - 2.0f * innerInset, 0.0f) },
                          innerCut, innerTab);

    juce::Rectangle<float> area (f.getX() + 16.0f, f.getY() + 8.0f, juce::jmax (f.getWidth() - 32.0f, 0.0f),
                                 juce::jmax (f.getHeight() - 16.0f, 0.0f));

    if (hasCaption)
    {
        const float caption = juce::jmin (area.getHeight(), 8.0f);
        area = area.withTrimmedTop (caption);
    }

    return area;
}

juce::Rectangle<int> PedalPanel::cellBounds (juce::Rectangle<int> row, int index, int count, float widthFactor)
{
    const auto rowWidth = (float) row.getWidth();
    float cellWidth = rowWidth / (float) juce::jmax (count, 1);
    float left = (float) row.getX();

    if (widthFactor > 0.0f)
    {
        cellWidth = juce::jmin (widthFactor * (float) row.getHeight(), cellWidth);
        left += (rowWidth - cellWidth * (float) count) * 0.5f;
    }

    return { whole ((float) index * cellWidth + left), row.getY(), whole (cellWidth), row.getHeight() };
}

void PedalPanel::resized()
{
    const int W = getWidth();
    const int H = getHeight();

    if (W <= 0 || H <= 0)
        return;

    const auto fw = (float) W;
    const auto fh = (float) H;
    faceBounds = { 0.0f, 0.0f, fw, fh };

    const float cw = juce::jmax (fw - 2.0f * columnMargin, 0.0f);
    Stack stack { stackMargin, juce::jmax (fh - 2.0f * stackMargin, 0.0f) };

    // Eye, brand mark and subtitle, centred in the content column.
    {
        const float top = stack.take (eyeBand);
        const float hE = stack.lastHeight;
        const float ew = juce::jmin (eyeAspect * hE, eyeMaxWidthShare * cw);
        eye.setBounds (whole ({ columnMargin + (cw - ew) * 0.5f, top, ew, hE }));
    }

    stack.take (eyeGap);

    {
        const float top = stack.take (markBand);
        mark.setBounds (whole ({ columnMargin, top, cw, stack.lastHeight }));
    }

    {
        const float top = stack.take (subtitleBand);
        makeSpacedTextPath (subtitle, "TWIN-TRIODE GOLDEN-RATIO SATURATOR", juce::Font (8.0f, juce::Font::plain),
                            { columnMargin, top, cw, stack.lastHeight }, 1.6f, juce::Justification::centred);
    }

    stack.take (headGap);

    const float rw = juce::jmax (juce::jmax (cw + columnMargin - rowsLeft, 0.0f) - rowsRightInset, 0.0f);

    // The preset and capture strip.
    {
        const float top = stack.take (stripBand);
        const float hB = stack.lastHeight;
        const float sw = stripWidthShare * rw;
        const juce::Rectangle<float> strip (rowsLeft + (rw - sw) * 0.5f, top + (hB - stripBand) * 0.5f, sw, stripBand);

        makeNotchedFramePath (stripFrame, strip, frameCut, frameTab);
        makeNotchedFramePath (stripInnerFrame,
                              { strip.getX() + innerInset, strip.getY() + innerInset,
                                juce::jmax (strip.getWidth() - 2.0f * innerInset, 0.0f), stripBand - 2.0f * innerInset },
                              innerCut, innerTab);

        const float x0 = strip.getX() + 14.0f;
        const float iw = juce::jmax (strip.getWidth() - 28.0f, 0.0f);
        const float slotWidth = 0.44f * iw;
        const float r = iw - slotWidth;
        const float y = strip.getY() + 5.0f;

        captureSlot.setBounds (whole ({ x0 + r, y, slotWidth, 36.0f }));
        presetBox.setBounds (whole ({ x0, y, r - juce::jmin (r, 8.0f), 36.0f }));
    }

    stack.take (headGap);

    // Main row: the six large knobs share the row.
    {
        const float top = stack.take (mainRowBand);
        const auto content = whole (layoutRowFrame ({ rowsLeft, top, rw, stack.lastHeight }, 0, false));
        const int count = (int) mainKnobs.size();

        for (int i = 0; i < count; ++i)
        {
            auto& knob = *mainKnobs[(size_t) i];
            knob.maxKnobDiameter = mainKnobDiameter;
            knob.resized();
            knob.setBounds (cellBounds (content, i, count, 0.0f));
        }
    }

    stack.take (rowGap);

    // Triode row: the valve switch, the triode knobs and the capture-mix knob.
    {
        const float top = stack.take (triodeRowBand);
        valveLabelArea = { rowsLeft + labelInset, top, labelWidth, labelHeight };
        const auto area = layoutRowFrame ({ rowsLeft, top, rw, stack.lastHeight }, 1, true);

        const float c = juce::jmin (area.getWidth(), area.getWidth() * batCellShare);
        valveSwitch.setBounds (whole ({ area.getX() + 4.0f, area.getY() + 0.3f * area.getHeight(),
                                        juce::jmax (c - 8.0f, 0.0f), juce::jmax (0.4f * area.getHeight(), 0.0f) }));

        const auto rest = whole ({ area.getX() + c, area.getY(), area.getWidth() - c, area.getHeight() });
        const int count = (int) triodeKnobs.size() + 1;

        for (int i = 0; i < (int) triodeKnobs.size(); ++i)
        {
            auto& knob = *triodeKnobs[(size_t) i];
            knob.maxKnobDiameter = triodeKnobDiameter;
            knob.resized();
            knob.setBounds (cellBounds (rest, i, count, 0.0f));
        }

        // Bounded by its cell alone, the capture mix stands out as the row's odd one.
        namMixKnob->setBounds (cellBounds (rest, count - 1, count, 0.0f));
    }

    stack.take (rowGap);

    // Chord row: narrower, with its footswitch and band rocker at the left.
    {
        const float top = stack.take (chordRowBand);
        const float h3 = stack.lastHeight;
        const float frameWidth = chordRowWidthShare * rw;
        const juce::Rectangle<float> frame (rowsLeft + (rw - frameWidth) * 0.5f, top, frameWidth, h3);
        chordLabelArea = { frame.getX() + labelInset, top, labelWidth, labelHeight };

        const auto area = layoutRowFrame (frame, 2, true);
        float x = area.getX();
        float rest = area.getWidth();
        const float y = area.getY();
        const float h = area.getHeight();

        const float sw = juce::jmin (rest, juce::jmin ((float) (int) h, 66.0f));
        chordSwitch.setBounds (whole ({ x, y, sw, h }));
        x += sw;
        rest -= sw;

        const auto skip = [&] (float n)
        {
            const float taken = juce::jmin (rest, n);
            x += taken;
            rest -= taken;
        };

        skip (6.0f);

        const float rc = juce::jmin (rest, 30.0f);
        const float rockerHeight = juce::jmax (juce::jmin (42.0f, h - 16.0f), 0.0f);
        bandRocker.setBounds (whole ({ x + (rc - 26.0f) * 0.5f, y + (h - rockerHeight) * 0.5f, 26.0f, rockerHeight }));
        skip (rc);
        skip (6.0f);

        const auto knobs = whole ({ x, y, rest, h });
        const int count = (int) chordKnobs.size();

        for (int i = 0; i < count; ++i)
        {
            auto& knob = *chordKnobs[(size_t) i];
            knob.maxKnobDiameter = chordKnobDiameter;
            knob.resized();
            knob.setBounds (cellBounds (knobs, i, count, 2.1f));
        }
    }

    stack.take (rowGap);

    // The bypass footswitch stands at the foot of the face, under the flow line's arrow.
    {
        const float bh = juce::jmin (stack.remaining, 74.0f);
        const float bw = juce::jmin (108.0f, bh + 26.0f);
        bypassSwitch.setBounds (whole ({ rowsLeft + (rw - bw) * 0.5f, stack.top + stack.remaining - bh, bw, bh }));
    }

    // The thank-you strip, when it shows, fills the gap between the chord row and the bypass.
    {
        const float chordBottom = rowFrames[2].getBounds().getBottom();
        const float g = (float) bypassSwitch.getY() - chordBottom;
        const float sh = juce::jlimit (18.0f, 30.0f, g - 10.0f);
        const float sw = juce::jmin (420.0f, 0.52f * fw);
        thankYou.setBounds (whole ({ fw * 0.5f - sw * 0.5f, chordBottom + g * 0.5f - sh * 0.5f, sw, sh }));
    }

    // The flow line runs down the centre from the strip to the bypass, with a dot in every gap
    // between frames and an arrow head into the footswitch.
    {
        flowPath.clear();
        const auto cx = (float) (W / 2);

        const std::pair<float, float> spans[] = {
            { stripFrame.getBounds().getBottom(), rowFrames[0].getBounds().getY() },
            { rowFrames[0].getBounds().getBottom(), rowFrames[1].getBounds().getY() },
            { rowFrames[1].getBounds().getBottom(), rowFrames[2].getBounds().getY() },
            { rowFrames[2].getBounds().getBottom(), (float) bypassSwitch.getY() - 2.0f },
        };

        for (size_t i = 0; i < std::size (spans); ++i)
        {
            const auto [top, bottom] = spans[i];

            if (bottom - top < flowDot)
                continue;

            if (i + 1 < std::size (spans))
            {
                flowPath.startNewSubPath (cx, top);
                flowPath.lineTo (cx, bottom);
                flowPath.addEllipse (cx - flowDot * 0.5f, (top + bottom) * 0.5f - flowDot * 0.5f, flowDot, flowDot);
            }
            else
            {
                flowPath.startNewSubPath (cx, top);
                flowPath.lineTo (cx, bottom - arrowLength);
                flowPath.startNewSubPath (cx - arrowHalfWidth, bottom - arrowLength);
                flowPath.lineTo (cx, bottom);
                flowPath.lineTo (cx + arrowHalfWidth, bottom - arrowLength);
            }
        }
    }

    makeSpacedTextPath (valveLabel, "VALVE", juce::Font (8.0f, juce::Font::plain), valveLabelArea, 1.8f,
                        juce::Justification::centredLeft);
    makeSpacedTextPath (chordLabel, "CHORD", juce::Font (8.0f, juce::Font::plain), chordLabelArea, 1.8f,
                        juce::Justification::centredLeft);

    renderBackgroundLayer();

    infoDot.setBounds (W - 62, 30, 24, 24);

    if (helpPanel != nullptr)
        helpPanel->setBounds (0, 0, W, H);
}
} // namespace zeqgrit::pedal
