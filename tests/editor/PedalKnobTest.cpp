/*
 * Checks PedalKnob, a parameter-bound rotary knob, by building each knob against a real
 * ZeqGritAudioProcessor and a PedalLookAndFeel, then driving its DetentSlider with synthetic mouse
 * events or host-side parameter changes. Values are read back through the processor's parameter
 * tree, so each check covers the path from mouse to slider to attachment to parameter, or from
 * parameter back to the knob's text rows. The tests cover the zero detent, Ctrl-click reset to
 * zero, default reset, row layout, value and caption text building, dimming, accessibility texts
 * and the knob tables. Each test gets a fresh fixture, so parameter values never carry over from
 * one test to the next.
 */
#include "ComponentTestSupport.h"

#include "editor/KnobTables.h"
#include "editor/Palette.h"
#include "editor/PedalKnob.h"
#include "editor/PedalLookAndFeel.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace zeqgrit::pedal;
using zeqgrit::test::mouseEventAt;
using zeqgrit::test::RepaintCounter;

namespace
{
// A caption written with the script markup that PedalKnob lays out separately from plain captions;
// it is compared byte for byte with the main table's second caption and the panel's polarity
// caption.
const juce::String polarityCaption = juce::String::fromUTF8 ("\xcf\x86 \xe2\x86\x94 \xcf\x86^{-1}");

// Gives every test its own processor, so each parameter starts at its default, and one
// look-and-feel that each knob made here draws with.
struct KnobFixture : ::testing::Test
{
    ZeqGritAudioProcessor processor;
    PedalLookAndFeel lookAndFeel;

    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }

    // Reads the parameter in its own units by converting the normalised 0..1 value back through
    // the parameter's range.
    float valueOf (const char* id)
    {
        auto& p = param (id);
        return p.convertFrom0to1 (p.getValue());
    }

    // Goes through setValueNotifyingHost so that listeners, including the knob's attachment, hear
    // the change just as they would from a host.
    void setValue (const char* id, float value)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // The default bounds are replaced in the layout tests; the caption defaults to a plain
    // lower-case word so the caption row is never empty.
    std::unique_ptr<PedalKnob> makeKnob (const char* id, int sizeClass = 0, juce::Rectangle<int> bounds = { 0, 0, 120, 140 },
                                         const juce::String& caption = "cap")
    {
        auto knob = std::make_unique<PedalKnob> (processor.parameters, id, "s", caption, sizeClass);
        // The look-and-feel is set before the bounds so the first layout and any paint already use
        // it.
        knob->setLookAndFeel (&lookAndFeel);
        knob->setBounds (bounds);
        knob->setVisible (true);
        return knob;
    }

    ~KnobFixture() override = default;
};

// Press on the slider's centre and release it displaced by (dx, dy), with Ctrl held as given.
void clickSlider (PedalKnob::DetentSlider& slider, float dx, float dy, bool ctrlAtPress, bool ctrlAtRelease)
{
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    // Both modifier sets include the left button, as a real press would.
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const auto plain = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // The press always lands on the centre; only the release is displaced, so the distance tested
    // is exactly (dx, dy).
    slider.mouseDown (mouseEventAt (slider, centre, ctrlAtPress ? ctrl : plain));
    slider.mouseUp (mouseEventAt (slider, centre + juce::Point<float> (dx, dy), ctrlAtRelease ? ctrl : plain));
}
} // namespace

// The detent width is a property of the slider, fixed when the knob binds to its parameter.
TEST_F (KnobFixture, RangesThatSpanZeroGetADetentOfThreePercent)
{
    struct Case
    {
        const char* id;
        double width;
    };

    // Only a range with zero strictly inside it; one that starts at zero gets none.
    const Case cases[] = {
        { "polarity", 0.03 }, { "bandTilt", 0.03 }, { "stage2Gain", 0.36 }, { "volume", 1.08 },
        { "drive", 0.0 }, { "bias", 0.0 }, { "mix", 0.0 }, { "preCut", 0.0 },
    };

    for (const auto& c : cases)
    {
        auto knob = makeKnob (c.id);
        // Knobs whose range begins at zero, such as drive or mix, must show 0.0, so no value near
        // the bottom of their range is ever snapped.
        EXPECT_NEAR (knob->slider.detentWidth, c.width, 1e-6) << c.id;
    }
}

TEST_F (KnobFixture, DetentSnapsOnlyWhileDraggingAndOnlyStrictlyInside)
{
    auto knob = makeKnob ("polarity");
    auto& slider = knob->slider;
    using Slider = juce::Slider;

    struct Case
    {
        double attempted;
        Slider::DragMode mode;
        double expected;
    };

    // On polarity's detent of 0.03: 0.0299 and -0.0299 lie strictly inside and snap to 0 in both
    // absolute and velocity drags, while -0.03 and 0.03 sit on the edge and stay put. Outside a
    // drag (notDragging), even 0.01 is kept as given.
    const Case cases[] = {
        { 0.0299, Slider::absoluteDrag, 0.0 },    { -0.0299, Slider::absoluteDrag, 0.0 },
        { 0.0299, Slider::velocityDrag, 0.0 },    { -0.03, Slider::absoluteDrag, -0.03 },
        { 0.03, Slider::velocityDrag, 0.03 },     { 0.5, Slider::absoluteDrag, 0.5 },
        { 0.01, Slider::notDragging, 0.01 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (slider.snapValue (c.attempted, c.mode), c.expected) << c.attempted;

    // Drive's range starts at zero, so its detent is 0 and a value just above zero is left alone.
    auto plain = makeKnob ("drive");
    EXPECT_EQ (plain->slider.snapValue (0.001, Slider::absoluteDrag), 0.001);
}

TEST_F (KnobFixture, ADragThatEndsNearZeroLandsOnZero)
{
    auto knob = makeKnob ("polarity");
    auto& slider = knob->slider;
    // Polarity starts at 1.0, the top of its range, so the drag below begins at proportion 1.
    ASSERT_FLOAT_EQ (valueOf ("polarity"), 1.0f);

    // An absolute drag: right and up increase, 250 px (JUCE's default) for the whole range.
    const auto start = slider.getLocalBounds().getCentre().toFloat();
    const auto plain = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    slider.mouseDown (mouseEventAt (slider, start, plain));

    // To proportion 0.505, the value 0.01: inside the detent.
    slider.mouseDrag (mouseEventAt (slider, start + juce::Point<float> (-0.495f * 250.0f, 0.0f), plain));
    // The slider holds exactly 0.0, not something near it, and the attachment passes that zero on
    // to the parameter.
    EXPECT_EQ (slider.getValue(), 0.0);
    EXPECT_FLOAT_EQ (valueOf ("polarity"), 0.0f);

    // To proportion 0.55, the value 0.1: outside.
    slider.mouseDrag (mouseEventAt (slider, start + juce::Point<float> (-0.45f * 250.0f, 0.0f), plain));
    EXPECT_NEAR (valueOf ("polarity"), 0.1f, 1e-4f);
    // Ends the drag so the gesture the press opened is closed again.
    slider.mouseUp (mouseEventAt (slider, start, plain));
}

TEST_F (KnobFixture, CtrlClickResetsToZeroOnlyWhenReleasedWithinFourPixels)
{
    struct Case
    {
        float dx, dy;
        bool ctrlAtPress, ctrlAtRelease;
        bool resets;
    };

    // The release distance is truncated before it is compared with 4: 3.6 px counts as 3 and
    // resets, while 4.24 px counts as 4 and does not. Only the Ctrl state at release decides.
    const Case cases[] = {
        { 0.0f, 0.0f, true, true, true },
        { 3.0f, 0.0f, true, true, true },
        { 3.0f, 2.0f, true, true, true },      // 3.6 px counts as 3
        { 0.0f, -3.0f, true, true, true },
        { 4.0f, 0.0f, true, true, false },
        { 3.0f, 3.0f, true, true, false },     // 4.24 px
        { 0.0f, 0.0f, false, true, true },     // Ctrl pressed after the press still counts
        { 0.0f, 0.0f, true, false, false },    // only the release's Ctrl matters
        { 0.0f, 0.0f, false, false, false },
    };

    for (const auto& c : cases)
    {
        // Each case starts from 0.8 with a new knob, so a reset in one case cannot make the next
        // one pass.
        setValue ("polarity", 0.8f);
        auto knob = makeKnob ("polarity");
        clickSlider (knob->slider, c.dx, c.dy, c.ctrlAtPress, c.ctrlAtRelease);

        if (c.resets)
            EXPECT_FLOAT_EQ (valueOf ("polarity"), 0.0f) << c.dx << ", " << c.dy;
        else
            EXPECT_NEAR (valueOf ("polarity"), 0.8f, 0.02f) << c.dx << ", " << c.dy;
    }
}

TEST_F (KnobFixture, CtrlClickDoesNothingOnARangeWithoutZero)
{
    // Bias has no detent (see the first test), so a Ctrl-click has no zero to return to and the
    // value stays at 0.5.
    setValue ("bias", 0.5f);
    auto knob = makeKnob ("bias");
    clickSlider (knob->slider, 0.0f, 0.0f, true, true);
    EXPECT_NEAR (valueOf ("bias"), 0.5f, 1e-6f);
}

TEST_F (KnobFixture, DoubleClickAndAltClickReturnToTheDefault)
{
    auto knob = makeKnob ("drive");
    auto& slider = knob->slider;
    const auto centre = slider.getLocalBounds().getCentre().toFloat();

    // Drive is moved away from its default first, so that returning to 12.38 shows a reset rather
    // than a value that never changed.
    setValue ("drive", 30.0f);
    // The last argument is the click count; 2 makes this a double click.
    slider.mouseDoubleClick (mouseEventAt (slider, centre, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_NEAR (valueOf ("drive"), 12.38f, 1e-4f);

    setValue ("drive", 30.0f);
    // An Alt-click, pressed and released without moving, must give the same reset as the double
    // click.
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    slider.mouseDown (mouseEventAt (slider, centre, alt));
    slider.mouseUp (mouseEventAt (slider, centre, alt));
    EXPECT_NEAR (valueOf ("drive"), 12.38f, 1e-4f);
}

TEST_F (KnobFixture, RowsStackSymbolSliderValueCaption)
{
    struct Case
    {
        int sizeClass;
        juce::Rectangle<int> bounds;
        float maxDiameter;
        juce::Rectangle<int> symbol, slider, value, caption;
    };

    // Case one: 14 + 65 + 13 + 12 fill 104 rows exactly, and the 65 px slider is centred at (185 -
    // 65) / 2 = 60. Case two: 12 + 47 + 11 + 10 = 80, with x = (95 - 47) / 2 = 24. Case three: the
    // rows between y = 10 and y = 61 give 51, less 1 px each side = 49, and 95 - 2 = 93 wide. Case
    // four: 14 px of symbol leaves 6 for the caption, and slider and value collapse to zero
    // height.
    const Case cases[] = {
        // The main row's cell at the design size.
        { 0, { 0, 0, 185, 104 }, 65.0f, { 0, 0, 185, 14 }, { 60, 14, 65, 65 }, { 0, 79, 185, 13 }, { 0, 92, 185, 12 } },
        // A triode cell: 46.8 px rounds to 47, placed at the nearest pixel.
        { 1, { 0, 0, 95, 80 }, 46.8f, { 0, 0, 95, 12 }, { 24, 12, 47, 47 }, { 0, 59, 95, 11 }, { 0, 70, 95, 10 } },
        // Unbounded: the slider fills the space between the rows, less a pixel all round.
        { 2, { 0, 0, 95, 80 }, 0.0f, { 0, 0, 95, 10 }, { 1, 11, 93, 49 }, { 0, 61, 95, 10 }, { 0, 71, 95, 9 } },
        // Too short for everything: the symbol row first, then the caption, nothing else.
        { 0, { 0, 0, 50, 20 }, 0.0f, { 0, 0, 50, 14 }, { 1, 15, 48, 0 }, { 0, 20, 50, 0 }, { 0, 14, 50, 6 } },
    };

    for (const auto& c : cases)
    {
        auto knob = makeKnob ("drive", c.sizeClass);
        // The diameter limit must be set before layout; 0 means no limit.
        knob->maxKnobDiameter = c.maxDiameter;
        knob->setBounds (c.bounds);
        // Lays the knob out again so the diameter set above is used whether or not setBounds
        // itself triggered a layout.
        knob->resized();

        EXPECT_EQ (knob->symbolArea, c.symbol) << c.sizeClass;
        EXPECT_EQ (knob->slider.getBounds(), c.slider) << c.sizeClass;
        EXPECT_EQ (knob->valueArea.getHeight(), c.value.getHeight()) << c.sizeClass;

        // An empty value row is checked by height only; its position and width are not part of
        // what the layout promises.
        if (c.value.getHeight() > 0)
        {
            EXPECT_EQ (knob->valueArea, c.value) << c.sizeClass;
        }

        EXPECT_EQ (knob->captionArea, c.caption) << c.sizeClass;
    }
}

TEST_F (KnobFixture, ValueTextCarriesTheLabelAndFollowsTheParameter)
{
    auto knob = makeKnob ("volume");
    // Volume starts at 0 dB, and its text carries the parameter's label after a space. Building
    // the text also builds its outline path.
    EXPECT_EQ (knob->valuePlain.text, "0.0 dB");
    EXPECT_FALSE (knob->valuePlain.path.isEmpty());

    // A host change reaches the slider through the attachment and the row follows.
    setValue ("volume", -6.0f);
    // No call to the knob here: the new text arrives only through the attachment's update of the
    // slider.
    EXPECT_EQ (knob->valuePlain.text, "-6.0 dB");

    // No label, no trailing space.
    auto mix = makeKnob ("mix");
    // Mix has no label, so the text ends at the number.
    EXPECT_EQ (mix->valuePlain.text, "1.000");
}

TEST_F (KnobFixture, MarkupValueTextsUseTheScriptLayoutAndClearThePlainOutline)
{
    setValue ("polarity", -0.5f);
    auto knob = makeKnob ("polarity");

    // A negative polarity reads with a raised "-1".
    ASSERT_TRUE (hasScriptMarkup (param ("polarity").getCurrentValueAsText()));
    EXPECT_TRUE (knob->valueMarkup.text.isNotEmpty());
    EXPECT_FALSE (knob->valueMarkup.path.isEmpty());
    EXPECT_TRUE (knob->valuePlain.text.isEmpty());
    EXPECT_TRUE (knob->valuePlain.path.isEmpty());

    // At zero the text is plain: the other way round.
    setValue ("polarity", 0.0f);
    EXPECT_TRUE (knob->valueMarkup.text.isEmpty());
    EXPECT_TRUE (knob->valueMarkup.path.isEmpty());
    EXPECT_TRUE (knob->valuePlain.text.isNotEmpty());
    EXPECT_FALSE (knob->valuePlain.path.isEmpty());
}

TEST_F (KnobFixture, ValueRowIsRebuiltOnlyWhenItsTextChanges)
{
    auto knob = makeKnob ("volume");
    // An empty path stands in for a built outline: if updateValueText rebuilt the row, the path
    // would no longer be empty.
    const auto marker = juce::Path();
    knob->valuePlain.path = marker;   // what a rebuild would replace

    // The text is unchanged, so the row is not rebuilt and the empty path stays.
    knob->updateValueText();
    EXPECT_TRUE (knob->valuePlain.path.isEmpty());

    // A new value changes the text, so the row is rebuilt and the path gets an outline again.
    setValue ("volume", -3.0f);
    EXPECT_FALSE (knob->valuePlain.path.isEmpty());
}

TEST_F (KnobFixture, PlainCaptionsAreUpperCasedAndMarkupCaptionsKeepTheirCase)
{
    // A plain caption is upper-cased and goes to the plain row; the markup path stays empty.
    auto plain = makeKnob ("drive", 0, { 0, 0, 120, 140 }, "pre-cut");
    EXPECT_FALSE (plain->captionHasMarkup);
    EXPECT_EQ (plain->captionPlain.text, "PRE-CUT");
    EXPECT_FALSE (plain->captionPlain.path.isEmpty());
    EXPECT_TRUE (plain->captionMarkupPath.isEmpty());

    // A caption with markup keeps its case, is kept exactly as given in the script row, and gets
    // only the markup path.
    auto markup = makeKnob ("polarity", 0, { 0, 0, 120, 140 }, polarityCaption);
    EXPECT_TRUE (markup->captionHasMarkup);
    EXPECT_EQ (markup->captionScript.text, polarityCaption);
    EXPECT_FALSE (markup->captionMarkupPath.isEmpty());
    EXPECT_TRUE (markup->captionPlain.path.isEmpty());
}

TEST_F (KnobFixture, SetActiveDimsTheSliderAndRepaintsOnlyOnAChange)
{
    auto knob = makeKnob ("drive");
    // Counts the knob's repaint requests; take() is used to read how many came since the previous
    // read.
    RepaintCounter window (*knob);
    EXPECT_FALSE (knob->slider.getProperties().contains ("zeqDim"));

    // The knob is already active, so this is no change: no repaint, and the dim property is not
    // even created.
    knob->setActive (true);
    EXPECT_EQ (window.take(), 0);
    EXPECT_FALSE (knob->slider.getProperties().contains ("zeqDim"));

    // Dimming writes the zeqDim property on the slider, which the look-and-feel can read, and
    // repaints the knob.
    knob->setActive (false);
    EXPECT_GT (window.take(), 0);
    EXPECT_TRUE ((bool) knob->slider.getProperties()["zeqDim"]);

    // A repeated setActive with the same state asks for no repaint.
    knob->setActive (false);
    EXPECT_EQ (window.take(), 0);

    knob->setActive (true);
    EXPECT_FALSE ((bool) knob->slider.getProperties()["zeqDim"]);
}

TEST_F (KnobFixture, ADimKnobDrawsItsTextsInBronzeInsteadOfGold)
{
    auto knob = makeKnob ("drive", 0, { 0, 0, 185, 104 });
    knob->maxKnobDiameter = 65.0f;
    knob->resized();

    // At 4x the glyphs' insides are whole pixels of the fill colour.
    const auto lit = zeqgrit::test::render (*knob, 4.0f);
    const auto valueRows = knob->valueArea.getUnion (knob->captionArea) * 4;
    // More than 20 matching pixels makes sure real glyph fill is found, not a stray pixel at an
    // edge.
    EXPECT_GT (zeqgrit::test::countPixelsNear (lit, valueRows, juce::Colour (Palette::brightGold)), 20);
    EXPECT_EQ (zeqgrit::test::countPixelsNear (lit, valueRows, juce::Colour (Palette::bronze)), 0);

    knob->setActive (false);
    const auto dim = zeqgrit::test::render (*knob, 4.0f);
    EXPECT_EQ (zeqgrit::test::countPixelsNear (dim, valueRows, juce::Colour (Palette::brightGold)), 0);
    EXPECT_GT (zeqgrit::test::countPixelsNear (dim, valueRows, juce::Colour (Palette::bronze)), 20);
}

TEST_F (KnobFixture, SizeClassAndDescriptionReachTheSlider)
{
    for (int size : { 0, 1, 2 })
    {
        auto knob = makeKnob ("drive", size);
        // The size class passed to the constructor is stored on the slider, where
        // getKnobSizeProperty reads it.
        EXPECT_EQ (getKnobSizeProperty (knob->slider), size);
    }

    juce::Component bare;
    // A component that was never given the property reads as size class 0.
    EXPECT_EQ (getKnobSizeProperty (bare), 0);

    auto knob = makeKnob ("volume", 0, { 0, 0, 120, 140 }, "volume");
    // With no description yet, the caption serves as the title of knob and slider and as the
    // slider's help text.
    EXPECT_EQ (knob->slider.getTitle(), "volume");
    EXPECT_EQ (knob->getTitle(), "volume");
    EXPECT_EQ (knob->slider.getHelpText(), "volume");

    // One description call sets tooltip, accessibility description and help text together,
    // replacing the caption as help text.
    knob->setDescription ("how loud the effect comes out");
    EXPECT_EQ (knob->slider.getTooltip(), "how loud the effect comes out");
    EXPECT_EQ (knob->slider.getDescription(), "how loud the effect comes out");
    EXPECT_EQ (knob->slider.getHelpText(), "how loud the effect comes out");
    // The slider takes keyboard focus so it can be reached and adjusted without a mouse.
    EXPECT_TRUE (knob->slider.getWantsKeyboardFocus());
}

TEST_F (KnobFixture, AnUnknownParameterLeavesAnUnboundKnobThatStillShowsItsTexts)
{
    // An id the tree doesn't hold gives a knob with no parameter, no detent and empty value rows,
    // but its symbol and caption are still drawn.
    auto knob = makeKnob ("noSuchParameter");
    EXPECT_EQ (knob->parameter, nullptr);
    EXPECT_EQ (knob->slider.detentWidth, 0.0);
    EXPECT_TRUE (knob->valuePlain.text.isEmpty());
    EXPECT_TRUE (knob->valueMarkup.text.isEmpty());
    EXPECT_FALSE (knob->symbolPath.isEmpty());
    EXPECT_FALSE (knob->captionPlain.path.isEmpty());

    // Turning it changes nothing in the processor.
    const auto before = processor.parameters.copyState().toXmlString();
    knob->slider.setValue (7.0, juce::sendNotificationSync);
    EXPECT_EQ (processor.parameters.copyState().toXmlString(), before);
}

TEST_F (KnobFixture, KnobTablesNameParametersOfTheTree)
{
    struct Table
    {
        const std::vector<KnobSpec>& specs;
        size_t count;
        int sizeClass;
    };

    // Main knobs are size class 0, triode knobs 1 and chord knobs 2, with 6, 9 and 4 entries.
    const Table tables[] = { { mainKnobSpecs(), 6, 0 }, { triodeKnobSpecs(), 9, 1 }, { chordKnobSpecs(), 4, 2 } };
    int described = 0;

    for (const auto& table : tables)
    {
        EXPECT_EQ (table.specs.size(), table.count);

        for (const auto& spec : table.specs)
        {
            EXPECT_NE (processor.parameters.getParameter (spec.paramId), nullptr) << spec.paramId;
            EXPECT_EQ (spec.sizeClass, table.sizeClass) << spec.paramId;
            // Symbols and captions are raw UTF-8 C strings, checked to be valid within their first
            // 64 bytes.
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (spec.symbol, 64)) << spec.paramId;
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (spec.caption, 64)) << spec.paramId;
            described += spec.description != nullptr ? 1 : 0;
        }
    }

    // Exactly two specs across all three tables carry a description; every other knob falls back
    // to its caption.
    EXPECT_EQ (described, 2);
    // Table entries are compared with UTF-8 byte strings, the same form the panel test uses for
    // the built knobs.
    EXPECT_EQ (juce::String::fromUTF8 (mainKnobSpecs()[1].caption), polarityCaption);
    EXPECT_EQ (juce::String::fromUTF8 (triodeKnobSpecs()[3].symbol), juce::String::fromUTF8 ("\xcf\x84_s"));
}
