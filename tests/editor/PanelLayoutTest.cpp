#include "PanelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zeqgrit::pedal;
using zeqgrit::test::PanelFixture;
using zeqgrit::test::pointsOf;

namespace
{
using PanelLayout = PanelFixture;

std::vector<int> xsOf (const std::vector<std::unique_ptr<PedalKnob>>& row)
{
    std::vector<int> xs;

    for (const auto& knob : row)
        xs.push_back (knob->getX());

    return xs;
}

struct ElementCounts
{
    int lines = 0, dots = 0;
};

// Straight segments, and closed sub-paths (only the dots are closed).
ElementCounts elementCounts (const juce::Path& path)
{
    ElementCounts counts;

    for (juce::Path::Iterator it (path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::lineTo)
            ++counts.lines;
        else if (it.elementType == juce::Path::Iterator::closePath)
            ++counts.dots;
    }

    return counts;
}
} // namespace

TEST_F (PanelLayout, PlacesEveryChildAtTheDesignSize)
{
    struct Case
    {
        const char* name;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };

    auto& p = *panel;
    const Case cases[] = {
        { "eye", &p.eye, { 498, 18, 292, 218 } },
        { "mark", &p.mark, { 20, 238, 1248, 22 } },
        { "presetBox", &p.presetBox, { 235, 285, 451, 36 } },
        { "captureSlot", &p.captureSlot, { 693, 285, 360, 36 } },
        { "valveSwitch", &p.valveSwitch, { 92, 499, 152, 32 } },
        { "namMixKnob", p.namMixKnob.get(), { 1105, 475, 95, 80 } },
        { "chordSwitch", &p.chordSwitch, { 248, 585, 66, 72 } },
        { "bandRocker", &p.bandRocker, { 322, 600, 26, 42 } },
        { "bypassSwitch", &p.bypassSwitch, { 594, 704, 100, 74 } },
        { "thankYou", &p.thankYou, { 434, 670, 420, 30 } },
        { "infoDot", &p.infoDot, { 1226, 30, 24, 24 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.name;

    EXPECT_EQ (xsOf (p.mainKnobs), (std::vector<int> { 88, 273, 459, 644, 829, 1015 }));
    EXPECT_EQ (xsOf (p.triodeKnobs), (std::vector<int> { 248, 343, 438, 534, 629, 724, 819, 914, 1010 }));
    EXPECT_EQ (xsOf (p.chordKnobs), (std::vector<int> { 396, 547, 698, 849 }));

    const struct
    {
        const std::vector<std::unique_ptr<PedalKnob>>& row;
        juce::Rectangle<int> first;
        float diameter;
    } rows[] = {
        { p.mainKnobs, { 88, 341, 185, 104 }, 65.0f },
        { p.triodeKnobs, { 248, 475, 95, 80 }, 46.8f },
        { p.chordKnobs, { 396, 585, 151, 72 }, 42.9f },
    };

    for (const auto& r : rows)
        for (const auto& knob : r.row)
        {
            EXPECT_EQ (knob->getBounds().withX (r.first.getX()), r.first);
            EXPECT_FLOAT_EQ (knob->maxKnobDiameter, r.diameter);
        }

    EXPECT_FLOAT_EQ (p.namMixKnob->maxKnobDiameter, 0.0f);   // bounded by its cell alone

    EXPECT_EQ (p.faceBounds, juce::Rectangle<float> (0.0f, 0.0f, 1288.0f, 796.0f));
    EXPECT_EQ (p.subtitle.text, "TWIN-TRIODE GOLDEN-RATIO SATURATOR");
    EXPECT_NEAR (p.subtitle.path.getBounds().getCentreX(), 644.0f, 1.0f);
    EXPECT_NEAR (p.subtitle.path.getBounds().getCentreY(), 266.5f, 2.0f);
}

TEST_F (PanelLayout, FramesTheStripAndTheThreeRows)
{
    auto& p = *panel;
    const float rowsLeft = 646.0f / 9.0f;
    const float rowsWidth = 1288.0f - 20.0f - rowsLeft - 466.0f / 9.0f;

    // Bounds of the frame shapes, tabs included (a frame's tabs reach 5 past its sides).
    const struct
    {
        const char* name;
        const juce::Path& path;
        juce::Rectangle<float> frame;
        float tab;
    } frames[] = {
        { "strip", p.stripFrame, { rowsLeft + 0.13f * rowsWidth, 279.9f, 0.74f * rowsWidth, 46.0f }, 5.0f },
        { "strip inner", p.stripInnerFrame, { rowsLeft + 0.13f * rowsWidth + 3.0f, 282.9f, 0.74f * rowsWidth - 6.0f, 40.0f }, 3.0f },
        { "main", p.rowFrames[0], { rowsLeft, 332.8f, rowsWidth, 120.0f }, 5.0f },
        { "main inner", p.rowInnerFrames[0], { rowsLeft + 3.0f, 335.8f, rowsWidth - 6.0f, 114.0f }, 3.0f },
        { "triode", p.rowFrames[1], { rowsLeft, 458.8f, rowsWidth, 103.8f }, 5.0f },
        { "chord", p.rowFrames[2], { 232.0f, 568.6f, 824.0f, 95.9f }, 5.0f },
        { "chord inner", p.rowInnerFrames[2], { 235.0f, 571.6f, 818.0f, 89.9f }, 3.0f },
    };

    for (const auto& f : frames)
    {
        const auto b = f.path.getBounds();
        EXPECT_NEAR (b.getX(), f.frame.getX() - f.tab, 0.01f) << f.name;
        EXPECT_NEAR (b.getY(), f.frame.getY(), 0.01f) << f.name;
        EXPECT_NEAR (b.getRight(), f.frame.getRight() + f.tab, 0.01f) << f.name;
        EXPECT_NEAR (b.getBottom(), f.frame.getBottom(), 0.01f) << f.name;
    }

    // The labels sit on the top edges of their frames, 18 in from the left.
    EXPECT_NEAR (p.valveLabelArea.getX(), rowsLeft + 18.0f, 0.001f);
    EXPECT_NEAR (p.valveLabelArea.getY(), 458.8f, 0.001f);
    EXPECT_EQ (p.valveLabelArea.getWidth(), 60.0f);
    EXPECT_EQ (p.valveLabelArea.getHeight(), 11.0f);
    EXPECT_NEAR (p.chordLabelArea.getX(), 250.0f, 0.001f);
    EXPECT_EQ (p.valveLabel.text, "VALVE");
    EXPECT_EQ (p.chordLabel.text, "CHORD");
    EXPECT_NEAR (p.valveLabel.path.getBounds().getX(), p.valveLabelArea.getX(), 1.0f);
    EXPECT_NEAR (p.chordLabel.path.getBounds().getCentreY(), p.chordLabelArea.getCentreY(), 1.5f);
}

TEST_F (PanelLayout, FlowLineRunsDownTheCentreWithADotInEachGapAndAnArrowIntoTheBypass)
{
    const auto& flow = panel->flowPath;
    const auto bounds = flow.getBounds();
    EXPECT_NEAR (bounds.getCentreX(), 644.0f, 0.001f);
    EXPECT_NEAR (bounds.getY(), 325.9f, 0.01f);     // the strip's bottom
    EXPECT_NEAR (bounds.getBottom(), 702.0f, 0.01f); // 2 above the bypass footswitch

    const auto counts = elementCounts (flow);
    EXPECT_EQ (counts.lines, 3 + 1 + 2);   // three gap lines, the long line, the arrow's two strokes
    EXPECT_EQ (counts.dots, 3);

    // A dot's outline starts at its top: its centre less half its 5.2 px.
    const auto points = pointsOf (flow);
    const float gapCentres[] = { (325.9f + 332.8f) / 2.0f, (452.8f + 458.8f) / 2.0f, (562.6f + 568.6f) / 2.0f };

    for (const float centre : gapCentres)
        EXPECT_TRUE (std::any_of (points.begin(), points.end(), [centre] (juce::Point<float> p)
                                  { return std::abs (p.x - 644.0f) < 0.001f && std::abs (p.y - (centre - 2.6f)) < 0.01f; }))
            << "no dot at " << centre;

    // The arrow head: 4.42 either side, 8.84 above its tip.
    EXPECT_TRUE (std::any_of (points.begin(), points.end(), [] (juce::Point<float> p)
                              { return std::abs (p.x - (644.0f - 4.42f)) < 0.01f && std::abs (p.y - (702.0f - 8.84f)) < 0.01f; }));
}

TEST_F (PanelLayout, AGapTooShortForADotAddsNothingToTheFlowLine)
{
    // At 700 high the bypass gets 11.5 of the stack and starts 3.5 below the chord row (less
    // its 2 px margin): no line, no arrow there. The gaps above keep their dots.
    panel->setSize (1288, 700);

    const auto counts = elementCounts (panel->flowPath);
    EXPECT_EQ (counts.dots, 3);
    EXPECT_EQ (counts.lines, 3);
    EXPECT_NEAR (panel->flowPath.getBounds().getBottom(), panel->rowFrames[2].getBounds().getY(), 0.01f);
}

TEST_F (PanelLayout, AShortPanelShrinksTheLowestBandsFirst)
{
    struct Case
    {
        int height;
        float mainRowHeight, triodeRowHeight, chordRowHeight;   // 0: no frame (too low for its corners)
        int bypassHeight;
    };

    // The stack holds H - 36; the bands above the bypass ask for 652.5 of it.
    const Case cases[] = {
        { 796, 120.0f, 103.8f, 95.9f, 74 },
        { 700, 120.0f, 103.8f, 95.9f, 12 },     // 11.5 left for the bypass
        { 600, 120.0f, 103.8f, 0.0f, 0 },       // 13.4 left for the chord row
        { 460, 109.2f, 0.0f, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        panel->setSize (1288, c.height);
        const float heights[] = { c.mainRowHeight, c.triodeRowHeight, c.chordRowHeight };

        for (size_t i = 0; i < 3; ++i)
        {
            if (heights[i] > 0.0f)
                EXPECT_NEAR (panel->rowFrames[i].getBounds().getHeight(), heights[i], 0.01f) << c.height << " row " << i;
            else
                EXPECT_TRUE (panel->rowFrames[i].isEmpty()) << c.height << " row " << i;
        }

        EXPECT_EQ (panel->bypassSwitch.getHeight(), c.bypassHeight) << c.height;
        EXPECT_EQ (panel->bypassSwitch.getBottom(), c.height - 18) << c.height;

        // The strip frame keeps its 46 px whatever its band gets.
        EXPECT_NEAR (panel->stripFrame.getBounds().getHeight(), 46.0f, 0.01f) << c.height;

        // The thank-you strip keeps at least 18 px, even with no gap to sit in.
        EXPECT_GE (panel->thankYou.getHeight(), 18) << c.height;
        EXPECT_LE (panel->thankYou.getHeight(), 30) << c.height;
    }
}

TEST_F (PanelLayout, ZeroWidthOrHeightLeavesEveryChildWhereItWas)
{
    const auto eye = panel->eye.getBounds();
    const auto bypass = panel->bypassSwitch.getBounds();
    const auto knob = panel->mainKnobs[2]->getBounds();
    const auto layer = panel->backgroundLayer;

    for (const auto size : { juce::Point<int> (0, 796), juce::Point<int> (1288, 0), juce::Point<int> (0, 0) })
    {
        panel->setSize (size.x, size.y);
        EXPECT_EQ (panel->eye.getBounds(), eye);
        EXPECT_EQ (panel->bypassSwitch.getBounds(), bypass);
        EXPECT_EQ (panel->mainKnobs[2]->getBounds(), knob);
        EXPECT_EQ (panel->backgroundLayer.getPixelData(), layer.getPixelData());   // no render either
    }
}

TEST_F (PanelLayout, RowKnobsAreLaidOutAgainEvenWhenTheirBoundsStay)
{
    // A knob whose bound was loosened gets it back on the next layout although its cell did
    // not move: the layout sets the bound and has the knob lay itself out again.
    auto& knob = *panel->mainKnobs[0];
    const auto dial = knob.sliderArea;
    knob.maxKnobDiameter = 0.0f;
    knob.resized();
    ASSERT_NE (knob.sliderArea, dial);

    panel->resized();
    EXPECT_FLOAT_EQ (knob.maxKnobDiameter, 65.0f);
    EXPECT_EQ (knob.sliderArea, dial);
}

TEST (PanelCells, EqualCellsFromTheLeftOrCentredAsAGroup)
{
    struct Case
    {
        juce::Rectangle<int> row;
        int index, count;
        float factor;
        juce::Rectangle<int> expected;
    };

    const Case cases[] = {
        { { 88, 341, 1112, 104 }, 1, 6, 0.0f, { 273, 341, 185, 104 } },        // 185.33 wide from the left
        { { 88, 341, 1112, 104 }, 5, 6, 0.0f, { 1015, 341, 185, 104 } },
        { { 356, 585, 684, 72 }, 0, 4, 2.1f, { 396, 585, 151, 72 } },          // 151.2 wide, centred
        { { 356, 585, 684, 72 }, 3, 4, 2.1f, { 849, 585, 151, 72 } },
        { { 0, 0, 200, 100 }, 1, 4, 2.1f, { 50, 0, 50, 100 } },                 // the share of the width wins
        { { 10, 0, 100, 20 }, 0, 1, 0.5f, { 55, 0, 10, 20 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PedalPanel::cellBounds (c.row, c.index, c.count, c.factor), c.expected)
            << c.row.toString() << " #" << c.index;
}

TEST_F (PanelLayout, RowFrameContentLosesItsPaddingAndTheCaptionBand)
{
    const juce::Rectangle<float> frame (10.0f, 20.0f, 300.0f, 100.0f);

    EXPECT_EQ (panel->layoutRowFrame (frame, 0, false), juce::Rectangle<float> (26.0f, 28.0f, 268.0f, 84.0f));
    EXPECT_EQ (panel->layoutRowFrame (frame, 0, true), juce::Rectangle<float> (26.0f, 36.0f, 268.0f, 76.0f));

    // A frame smaller than its padding leaves an empty area, and the caption takes what there is.
    EXPECT_EQ (panel->layoutRowFrame ({ 0.0f, 0.0f, 20.0f, 20.0f }, 1, true), juce::Rectangle<float> (16.0f, 12.0f, 0.0f, 0.0f));

    panel->resized();   // put the real frames back for the fixture's destruction
}
