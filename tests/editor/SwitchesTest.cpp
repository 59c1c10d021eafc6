/*
 * Tests the bat switch, the rocker and the footswitch, each built on the processor's parameter
 * tree and toggled through it. Clicks flip the parameter and host changes reach the toggle state
 * at once, while the bat switch's glow and the footswitch's glow and press move only when the test
 * calls updateGlow or updateAnimation, so each call is one animation tick and RepaintCounter
 * counts the repaints it caused. Geometry tests check the label, body, bat and LED areas; the last
 * test covers the free drawing helpers drawLed, makePillPath and activeTextColour.
 */
#include "ComponentTestSupport.h"

#include "editor/BatSwitch.h"
#include "editor/Footswitch.h"
#include "editor/Palette.h"
#include "editor/PedalLookAndFeel.h"
#include "editor/Rocker.h"
#include "editor/SwitchDrawing.h"
#include "editor/TextPath.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace zeqgrit::pedal;
using zeqgrit::test::mouseEventAt;
using zeqgrit::test::render;
using zeqgrit::test::RepaintCounter;

namespace
{
// The processor supplies the real parameter tree. isOn treats a normalised value above 0.5 as on;
// set writes 1 or 0 with host notification.
struct SwitchFixture : ::testing::Test
{
    ZeqGritAudioProcessor processor;
    PedalLookAndFeel lookAndFeel;

    juce::RangedAudioParameter& param (const char* id) { return *processor.parameters.getParameter (id); }
    bool isOn (const char* id) { return param (id).getValue() > 0.5f; }
    void set (const char* id, bool on) { param (id).setValueNotifyingHost (on ? 1.0f : 0.0f); }

    // Any extra arguments go to the switch's constructor after the parameter tree; look and feel
    // and bounds are set before returning, so the layout is computed for the given size.
    template <typename Switch, typename... Args>
    std::unique_ptr<Switch> make (juce::Rectangle<int> bounds, Args&&... args)
    {
        auto s = std::make_unique<Switch> (processor.parameters, std::forward<Args> (args)...);
        s->setLookAndFeel (&lookAndFeel);
        s->setBounds (bounds);
        s->setVisible (true);
        return s;
    }

    // Built at their design sizes, each bound to its parameter id with the texts for its two
    // sides.
    std::unique_ptr<BatSwitch> makeBat() { return make<BatSwitch> ({ 0, 0, 152, 32 }, "valveMode", "TANH", "TRIODE"); }
    std::unique_ptr<Rocker> makeRocker() { return make<Rocker> ({ 0, 0, 26, 42 }, "chordBands", "3", "2"); }

    // The default 100 by 74 bounds are the design size the LED and body checks assume; other
    // heights are passed in by the label-row test.
    std::unique_ptr<Footswitch> makeBypass (juce::Rectangle<int> bounds = { 0, 0, 100, 74 })
    {
        return make<Footswitch> (bounds, "bypass", "BYPASS", true, 0);
    }

    std::unique_ptr<Footswitch> makeChord() { return make<Footswitch> ({ 0, 0, 66, 72 }, "chordMode", "CHORD", false, 1); }
};

// Press and release at the centre make one click; with clicking set to toggle state, each call
// flips the toggle once.
void click (juce::Button& button)
{
    // Through the component's public mouse interface, as a mouse would.
    auto& component = static_cast<juce::Component&> (button);
    const auto centre = button.getLocalBounds().getCentre().toFloat();
    component.mouseDown (mouseEventAt (button, centre));
    component.mouseUp (mouseEventAt (button, centre));
}

// Calls paintButton directly into a transparent image of the button's size, so the highlight and
// down flags can be chosen apart from the button's real state.
template <typename Switch>
juce::Image paintedWith (Switch& button, bool highlighted, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    button.paintButton (g, highlighted, down);
    return image;
}
} // namespace

// Two clicks must restore the parameter, and a host-side set must reach the toggle state without
// any animation tick.
TEST_F (SwitchFixture, ClickingASwitchFlipsItsParameter)
{
    auto bat = makeBat();
    auto rocker = makeRocker();
    auto chord = makeChord();
    auto bypass = makeBypass();

    struct Case
    {
        juce::Button& button;
        const char* id;
    };

    const Case cases[] = { { *bat, "valveMode" }, { *rocker, "chordBands" }, { *chord, "chordMode" }, { *bypass, "bypass" } };

    for (const auto& c : cases)
    {
        const bool before = isOn (c.id);
        EXPECT_EQ (c.button.getToggleState(), before) << c.id;

        click (c.button);
        EXPECT_EQ (isOn (c.id), ! before) << c.id;

        click (c.button);
        EXPECT_EQ (isOn (c.id), before) << c.id;

        // And the other way: the host's change reaches the toggle state.
        set (c.id, ! before);
        EXPECT_EQ (c.button.getToggleState(), ! before) << c.id;
    }
}

// The glow eases 42 % of the remaining gap each tick: after 11 ticks it is 1 - 0.58^11, about
// 0.9975. The 12th call snaps to exactly 1 yet returns false and causes no repaint; later calls do
// nothing.
TEST_F (SwitchFixture, BatSwitchCrossFadesInElevenEasedStepsAndSnapsOnTheTwelfth)
{
    set ("valveMode", false);
    auto bat = makeBat();
    RepaintCounter window (*bat);
    EXPECT_EQ (bat->glowLevel, 0.0f);

    set ("valveMode", true);
    float expected = 0.0f;

    for (int tick = 1; tick <= 11; ++tick)
    {
        expected += (1.0f - expected) * 0.42f;
        EXPECT_TRUE (bat->updateGlow()) << tick;
        EXPECT_FLOAT_EQ (bat->glowLevel, expected) << tick;
        EXPECT_GT (window.take(), 0) << tick;
    }

    EXPECT_FALSE (bat->updateGlow());
    EXPECT_EQ (bat->glowLevel, 1.0f);
    EXPECT_EQ (window.take(), 0);

    EXPECT_FALSE (bat->updateGlow());
    EXPECT_EQ (window.take(), 0);
}

// Bright means more than ten pixels near bright gold inside the label, rendered at 4x. After one
// tick (0.42) the left label is still lit; after two (1 - 0.58², about 0.66) the right label has
// taken over.
TEST_F (SwitchFixture, BatSwitchLabelTurnsBrightOnceTheFadePassesHalfWay)
{
    set ("valveMode", false);
    auto bat = makeBat();

    const auto brightIn = [&] (const TextPath& label)
    {
        const auto image = render (*bat, 4.0f);
        const auto area = (label.path.getBounds() * 4.0f).getSmallestIntegerContainer();
        return zeqgrit::test::countPixelsNear (image, area, juce::Colour (Palette::brightGold)) > 10;
    };

    EXPECT_TRUE (brightIn (bat->leftLabelPath));
    EXPECT_FALSE (brightIn (bat->rightLabelPath));

    set ("valveMode", true);
    bat->updateGlow();   // 0.42
    EXPECT_TRUE (brightIn (bat->leftLabelPath));
    EXPECT_FALSE (brightIn (bat->rightLabelPath));

    bat->updateGlow();   // 0.66
    EXPECT_FALSE (brightIn (bat->leftLabelPath));
    EXPECT_TRUE (brightIn (bat->rightLabelPath));
}

// Each switch starts at its parameter's state with no fade to run; the chord footswitch's first
// animation call has nothing to do.
TEST_F (SwitchFixture, SwitchesOpenShowingTheParameterWithoutAFade)
{
    set ("valveMode", true);
    set ("bypass", false);
    set ("chordMode", true);

    EXPECT_EQ (makeBat()->glowLevel, 1.0f);

    auto bypass = makeBypass();
    EXPECT_EQ (bypass->glowLevel, 1.0f);   // inverted: lit while bypass is off
    EXPECT_EQ (bypass->ledTarget, 1.0f);

    auto chord = makeChord();
    EXPECT_EQ (chord->glowLevel, 1.0f);
    EXPECT_FALSE (chord->updateAnimation());
}

// Going dark the glow is multiplied by 0.78 each tick (0.78, then 0.6084); lighting again it eases
// 45 % of the gap to 1 per tick.
TEST_F (SwitchFixture, BypassLedFadesSlowlyWhenBypassedAndLightsQuicklyAgain)
{
    set ("bypass", false);
    auto bypass = makeBypass();
    ASSERT_EQ (bypass->glowLevel, 1.0f);

    set ("bypass", true);
    EXPECT_TRUE (bypass->updateAnimation());
    EXPECT_FLOAT_EQ (bypass->glowLevel, 0.78f);
    EXPECT_EQ (bypass->ledTarget, 0.0f);
    bypass->updateAnimation();
    EXPECT_FLOAT_EQ (bypass->glowLevel, 0.78f * 0.78f);

    set ("bypass", false);
    const float from = bypass->glowLevel;
    bypass->updateAnimation();
    EXPECT_FLOAT_EQ (bypass->glowLevel, from + (1.0f - from) * 0.45f);

    // It keeps easing until the steps are too small to see, without a final snap.
    int ticks = 0;

    // The loop ends when updateAnimation returns false; unlike the bat switch there is no snap, so
    // the glow settles just under 1.
    while (bypass->updateAnimation())
        ASSERT_LT (++ticks, 100);

    EXPECT_LT (bypass->glowLevel, 1.0f);
    EXPECT_GT (bypass->glowLevel, 0.99f);
}

// Held, press eases 30 % of the gap towards 1: 0.3, then 0.3 + 0.7 × 0.3 = 0.51. Released from
// about 1 it falls by the same rule: 0.7, then 0.49.
TEST_F (SwitchFixture, HeldFootswitchSinksOnTheSecondTickAndRisesOnTheSecondAfterRelease)
{
    auto chord = makeChord();
    chord->setState (juce::Button::buttonDown);

    chord->updateAnimation();
    EXPECT_FLOAT_EQ (chord->press, 0.3f);
    chord->updateAnimation();
    EXPECT_FLOAT_EQ (chord->press, 0.51f);

    for (int i = 0; i < 60; ++i)
        chord->updateAnimation();

    chord->setState (juce::Button::buttonNormal);
    chord->updateAnimation();
    EXPECT_NEAR (chord->press, 0.7f, 1e-3f);
    chord->updateAnimation();
    EXPECT_NEAR (chord->press, 0.49f, 1e-3f);
}

// Compares the top sixth of the body, skipping its first row, against the same rows two lower in
// the pressed picture.
TEST_F (SwitchFixture, APressedFootswitchDrawsItsBodyTwoPixelsLower)
{
    auto chord = makeChord();
    const auto up = render (*chord);

    chord->press = 0.51f;
    const auto down = render (*chord);

    // The top of the body (above the dark ellipse) is the same picture, two rows lower.
    const auto body = chord->bodyArea.getSmallestIntegerContainer();
    const auto top = body.withHeight (body.getHeight() / 6);
    const juce::Image::BitmapData a (up, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (down, juce::Image::BitmapData::readOnly);
    int compared = 0;

    for (int y = top.getY() + 1; y < top.getBottom(); ++y)
        for (int x = top.getX(); x < top.getRight(); ++x)
        {
            EXPECT_EQ (a.getPixelColour (x, y), b.getPixelColour (x, y + 2)) << x << ", " << y;
            compared += a.getPixelColour (x, y).getAlpha() > 0 ? 1 : 0;
        }

    // At least 20 of the compared pixels must be non-transparent, so a match of two empty areas
    // does not count.
    EXPECT_GT (compared, 20);

    // The dark ellipse darkens the middle.
    const auto middle = body.withSizeKeepingCentre (body.getWidth() / 4, body.getHeight() / 4).translated (0, 2);
    EXPECT_LT (zeqgrit::test::litAmount (down, middle), zeqgrit::test::litAmount (up, middle.translated (0, -2)));
}

// Only press, glow and state decide the picture; the down flag passed to paintButton is ignored by
// all three switches.
TEST_F (SwitchFixture, TheDownFlagAloneChangesNothingInTheDrawing)
{
    auto chord = makeChord();
    auto bat = makeBat();
    auto rocker = makeRocker();

    chord->press = 0.2f;
    EXPECT_TRUE (zeqgrit::test::sameImages (paintedWith (*chord, false, false), paintedWith (*chord, false, true)));
    EXPECT_TRUE (zeqgrit::test::sameImages (paintedWith (*bat, false, false), paintedWith (*bat, false, true)));
    EXPECT_TRUE (zeqgrit::test::sameImages (paintedWith (*rocker, false, false), paintedWith (*rocker, false, true)));
}

// Highlighting alone changes the picture; with keyboard focus the ring along the top row is
// brighter still. The offscreen window gives the rocker a place to take focus, and it is detached
// before the window goes.
TEST_F (SwitchFixture, HighlightDrawsARingThatFocusMakesStronger)
{
    auto rocker = makeRocker();
    auto drawn = [&] (bool highlighted) { return paintedWith (*rocker, highlighted, false); };

    const auto plain = drawn (false);
    const auto ringed = drawn (true);
    EXPECT_FALSE (zeqgrit::test::sameImages (plain, ringed));

    zeqgrit::test::OffscreenWindow window;
    window.addAndMakeVisible (*rocker);
    rocker->grabKeyboardFocus();
    ASSERT_TRUE (rocker->hasKeyboardFocus (false));

    const auto focused = drawn (false);
    const auto edge = juce::Rectangle<int> (0, 0, rocker->getWidth(), 1);
    EXPECT_GT (zeqgrit::test::litAmount (focused, edge), zeqgrit::test::litAmount (ringed, edge));
    window.removeChildComponent (rocker.get());
}

// Label height is 13 % of the height, kept between 9 and 13: 40 gives 5.2 and rises to 9, 72 gives
// 9.36, 100 and 120 stop at 13. At 6 px the label takes the full 6.
TEST_F (SwitchFixture, FootswitchLabelRowIsThirteenPercentLimitedToNineAndThirteen)
{
    struct Case
    {
        int height;
        float labelHeight;
    };

    const Case cases[] = { { 40, 9.0f }, { 72, 9.36f }, { 100, 13.0f }, { 120, 13.0f }, { 6, 6.0f } };

    for (const auto& c : cases)
    {
        auto bypass = makeBypass ({ 0, 0, 100, c.height });
        EXPECT_FLOAT_EQ (bypass->labelArea.getHeight(), c.labelHeight) << c.height;
        EXPECT_FLOAT_EQ (bypass->labelArea.getBottom(), (float) c.height) << c.height;
    }

    // The design size: a square body under the LED, whose halo ends 3 px above the body's band.
    auto bypass = makeBypass();
    const auto& body = bypass->bodyArea;
    const auto& led = bypass->ledArea;
    EXPECT_FLOAT_EQ (body.getWidth(), body.getHeight());
    EXPECT_FLOAT_EQ (body.getCentreX(), 50.0f);
    EXPECT_FLOAT_EQ (led.getCentreX(), 50.0f);
    // 0.775 of the LED height is half the 1.55 halo square, so the halo ends above the top of the
    // body.
    EXPECT_LT (led.getCentreY() + 0.775f * led.getHeight(), body.getY());
}

// At 10 px high the label font would shrink further; the expected path uses the 7 px bold floor.
TEST_F (SwitchFixture, LabelFontsNeverGoBelowSevenPixels)
{
    auto bat = make<BatSwitch> ({ 0, 0, 152, 10 }, "valveMode", "TANH", "TRIODE");
    TextPath expected;
    makeFittedTextPath (expected, "TANH", juce::Font (7.0f, juce::Font::bold), bat->leftLabelArea, juce::Justification::centredRight);
    EXPECT_EQ (bat->leftLabelPath.path.getBounds(), expected.path.getBounds());
    EXPECT_FALSE (expected.path.isEmpty());

    // The bat sits between the labels: 30 % on the left, 43 % of the rest on the right.
    auto full = makeBat();
    // 0.3 × 152 = 45.6 px for the left label, with a 2 px gap on each side of the bat.
    EXPECT_FLOAT_EQ (full->leftLabelArea.getWidth(), 0.3f * 152.0f);
    EXPECT_FLOAT_EQ (full->rightLabelArea.getRight(), 152.0f);
    EXPECT_FLOAT_EQ (full->batArea.getX(), full->leftLabelArea.getRight() + 2.0f);
    EXPECT_FLOAT_EQ (full->batArea.getRight(), full->rightLabelArea.getX() - 2.0f);
}

// Going inactive repaints once; repeating setActive (false) repaints nothing. The lit label turns
// from bright gold to bronze and the whole rocker renders darker.
TEST_F (SwitchFixture, InactiveRockerIsVeiledAndItsLitLabelTurnsBronze)
{
    set ("chordBands", true);
    auto rocker = makeRocker();
    RepaintCounter window (*rocker);

    const auto topLabel = (rocker->onLabelPath.path.getBounds() * 4.0f).getSmallestIntegerContainer();
    const auto active = render (*rocker, 4.0f);
    EXPECT_GT (zeqgrit::test::countPixelsNear (active, topLabel, juce::Colour (Palette::brightGold)), 10);

    rocker->setActive (false);
    EXPECT_GT (window.take(), 0);
    rocker->setActive (false);
    EXPECT_EQ (window.take(), 0);

    const auto dim = render (*rocker, 4.0f);
    EXPECT_EQ (zeqgrit::test::countPixelsNear (dim, topLabel, juce::Colour (Palette::brightGold)), 0);
    EXPECT_GT (zeqgrit::test::countPixelsNear (dim, topLabel, juce::Colour (Palette::bronze)), 10);
    EXPECT_LT (zeqgrit::test::litAmount (dim, dim.getBounds()), zeqgrit::test::litAmount (active, active.getBounds()));
}

// The bat switch and the footswitch keep their glow until a tick runs, so their picture stays as
// built; the rocker draws straight from the parameter and changes at once.
TEST_F (SwitchFixture, UntickedCopiesKeepTheirPictureWhileTheRockerFollowsAtOnce)
{
    set ("valveMode", false);
    set ("chordMode", false);
    set ("chordBands", false);
    auto bat = makeBat();
    auto chord = makeChord();
    auto rocker = makeRocker();

    const auto batBefore = render (*bat);
    const auto rockerBefore = render (*rocker);

    set ("valveMode", true);
    set ("chordMode", true);
    set ("chordBands", true);

    // Without their animation step, the bat switch and the footswitch show what they were built with.
    EXPECT_EQ (bat->glowLevel, 0.0f);
    EXPECT_EQ (chord->glowLevel, 0.0f);
    EXPECT_TRUE (zeqgrit::test::sameImages (render (*bat), batBefore));
    EXPECT_FALSE (zeqgrit::test::sameImages (render (*rocker), rockerBefore));
}

// The component name is the parameter id. All three toggle on click and accept keyboard focus; the
// rocker has no tooltip.
TEST_F (SwitchFixture, AccessibilityTextsNameTheSwitchAndItsSides)
{
    auto bat = makeBat();
    EXPECT_EQ (bat->getName(), "valveMode");
    EXPECT_EQ (bat->getTitle(), "Valve mode");
    EXPECT_EQ (bat->getDescription(), "Valve mode: TANH or TRIODE");
    EXPECT_EQ (bat->getTooltip(), "TANH is the original shaper, TRIODE is the twin triode");

    auto rocker = makeRocker();
    EXPECT_EQ (rocker->getTitle(), "Band count");
    EXPECT_EQ (rocker->getDescription(), "Number of bands the crossover splits into: 2 or 3");
    EXPECT_TRUE (rocker->getTooltip().isEmpty());

    auto bypass = makeBypass();
    EXPECT_EQ (bypass->getTitle(), "BYPASS");
    EXPECT_EQ (bypass->getDescription(), "BYPASS footswitch");

    for (juce::Button* b : { (juce::Button*) bat.get(), (juce::Button*) rocker.get(), (juce::Button*) bypass.get() })
    {
        EXPECT_TRUE (b->getClickingTogglesState());
        EXPECT_TRUE (b->getWantsKeyboardFocus());
    }
}

// With no parameter of that id the footswitch still toggles, animates and draws, and the parameter
// state, compared as XML, stays unchanged.
TEST_F (SwitchFixture, ASwitchWithoutAParameterStillTogglesAndDraws)
{
    const auto before = processor.parameters.copyState().toXmlString();
    auto loose = make<Footswitch> ({ 0, 0, 66, 72 }, "noSuchSwitch", "LOOSE", false, 1);
    click (*loose);
    EXPECT_TRUE (loose->getToggleState());
    loose->updateAnimation();
    EXPECT_GT (loose->glowLevel, 0.0f);
    EXPECT_GT (zeqgrit::test::litAmount (render (*loose), loose->getLocalBounds()), 10.0);
    EXPECT_EQ (processor.parameters.copyState().toXmlString(), before);
}

// A level of 0.004 draws the same as 0, while 0.05 already changes the picture.
TEST_F (SwitchFixture, LedDrawsTheLitLensOnlyAboveTheVisibleLevel)
{
    const auto drawLevel = [] (float level)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        drawLed (g, { 10.0f, 10.0f, 20.0f, 20.0f }, level);
        return image;
    };

    EXPECT_TRUE (zeqgrit::test::sameImages (drawLevel (0.0f), drawLevel (0.004f)));
    EXPECT_FALSE (zeqgrit::test::sameImages (drawLevel (0.0f), drawLevel (0.05f)));

    // The halo square is 1.55 times the LED: 31 px here, from 4.5 to 35.5.
    const auto lit = drawLevel (1.0f);
    EXPECT_EQ (zeqgrit::test::pixelAt (lit, 2, 20).getAlpha(), 0);
    EXPECT_GT (zeqgrit::test::pixelAt (lit, 20, 20).getAlpha(), 0);

    juce::Path pill;
    pill.addEllipse (0, 0, 5, 5);
    // The pill keeps the rectangle's bounds, and its ends are rounded with radius 5, half the 10
    // px height.
    makePillPath (pill, { 0.0f, 0.0f, 40.0f, 10.0f });
    EXPECT_EQ (pill.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 40.0f, 10.0f));
    EXPECT_FALSE (pill.contains (0.6f, 0.6f));    // a corner of radius 5 is cut away
    EXPECT_TRUE (pill.contains (5.0f, 0.6f));

    EXPECT_EQ (activeTextColour (true), juce::Colour (Palette::brightGold));
    EXPECT_EQ (activeTextColour (false), juce::Colour (Palette::bronze));
}
