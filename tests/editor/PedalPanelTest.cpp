/*
 * Checks the pedal panel as PanelFixture builds it: which knobs and switches it creates, in what
 * child order, and how its per-frame tick keeps them up to date. Tick drives most of the behaviour
 * checked here: it reads the processor's parameters, its analysis snapshot, its capture state and
 * its usage meter, and from them lights or dims knob rows, shows the thank-you strip and eases the
 * sheen offset. Tests push state in through the fixture's set(), by writing processor fields
 * directly, or by running real audio blocks, then call tick() or ticks(n). Repaint counters and
 * recorders check that quiet ticks request nothing, and that what is redrawn leaves no stale
 * pixels.
 */
#include "ComponentTestSupport.h"
#include "PanelFixture.h"

#include "editor/HelpOverlay.h"
#include "plugin/ParameterIDs.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zeqgrit::pedal;
using zeqgrit::test::mouseEventAt;
using zeqgrit::test::PanelFixture;

namespace
{
using Panel = PanelFixture;

// Capture files come from the test data directory given to the build, under nam/models.
juce::File captureFile (const char* name)
{
    return juce::File (ZEQGRIT_TEST_DATA_DIR).getChildFile ("nam/models").getChildFile (name);
}

juce::StringArray paramIdsOf (const std::vector<std::unique_ptr<PedalKnob>>& row)
{
    // An unbound knob is listed as an empty id, so a missing binding shows up as a mismatch
    // instead of a crash.
    juce::StringArray ids;

    for (const auto& knob : row)
        ids.add (knob->parameter != nullptr ? knob->parameter->getParameterID() : juce::String());

    return ids;
}

bool allActive (const std::vector<std::unique_ptr<PedalKnob>>& row, bool active)
{
    // True only if every knob in the row has the given state; an empty row counts as true.
    return std::all_of (row.begin(), row.end(), [active] (const auto& knob) { return knob->active == active; });
}
} // namespace

TEST_F (Panel, BuildsEveryControlBoundToItsParameter)
{
    auto& p = *panel;
    EXPECT_EQ (paramIdsOf (p.mainKnobs), juce::StringArray ({ "drive", "polarity", "bias", "preCut", "mix", "volume" }));
    EXPECT_EQ (paramIdsOf (p.triodeKnobs),
               juce::StringArray ({ "stage2Gain", "toneCut", "sag", "sagRelease", "dynTone", "octave", "drift", "starve", "cleanup" }));
    EXPECT_EQ (paramIdsOf (p.chordKnobs), juce::StringArray ({ "xoverLow", "xoverHigh", "bandTilt", "chordKnee" }));
    EXPECT_EQ (p.namMixKnob->parameter->getParameterID(), "namMix");
    EXPECT_EQ (p.namMixKnob->caption, "nam mix");
    EXPECT_EQ (p.namMixKnob->sizeClass, 2);
    EXPECT_EQ (p.mainKnobs[1]->caption, juce::String::fromUTF8 ("\xcf\x86 \xe2\x86\x94 \xcf\x86^{-1}"));
    EXPECT_EQ (p.triodeKnobs[3]->symbol, juce::String::fromUTF8 ("\xcf\x84_s"));

    // Size classes go by row: main 0, triode 1, chord 2.
    for (const auto* row : { &p.mainKnobs, &p.triodeKnobs, &p.chordKnobs })
        for (const auto& knob : *row)
            EXPECT_EQ (knob->sizeClass, row == &p.mainKnobs ? 0 : row == &p.triodeKnobs ? 1 : 2);

    // The switches' parameters: flipping each one's parameter flips the switch.
    struct Switch
    {
        juce::Button& button;
        const char* id;
    };

    // Each switch's parameter is set to the opposite of its current toggle state; if the button is
    // bound, its toggle state follows.
    for (const auto& s : { Switch { p.valveSwitch, "valveMode" }, Switch { p.chordSwitch, "chordMode" },
                           Switch { p.bandRocker, "chordBands" }, Switch { p.bypassSwitch, "bypass" } })
    {
        const bool before = s.button.getToggleState();
        set (s.id, before ? 0.0f : 1.0f);
        EXPECT_NE (s.button.getToggleState(), before) << s.id;
    }

    EXPECT_EQ (p.valveSwitch.leftLabel, "TANH");
    EXPECT_EQ (p.valveSwitch.rightLabel, "TRIODE");
    EXPECT_EQ (p.chordSwitch.label, "CHORD");
    EXPECT_FALSE (p.chordSwitch.ledInverted);
    EXPECT_EQ (p.chordSwitch.style, Footswitch::playButtonStyle);
    EXPECT_EQ (p.bypassSwitch.label, "BYPASS");
    EXPECT_TRUE (p.bypassSwitch.ledInverted);
    // The bypass switch uses style 0, unlike the chord switch's play-button style, and lights its
    // LED inverted.
    EXPECT_EQ (p.bypassSwitch.style, 0);
    EXPECT_EQ (p.bandRocker.onLabel, "3");
    EXPECT_EQ (p.bandRocker.offLabel, "2");

    EXPECT_EQ (p.getTitle(), "Zeq-Grit");
    EXPECT_EQ (p.getDescription(), "Zeq-Grit twin-triode golden-ratio saturator");
    // The panel's look-and-feel is also what its knobs inherit.
    EXPECT_EQ (&p.getLookAndFeel(), &p.lookAndFeel);
    EXPECT_EQ (&p.mainKnobs[0]->getLookAndFeel(), &p.lookAndFeel);
    EXPECT_NE (p.assets, nullptr);
}

TEST_F (Panel, StacksItsChildrenInOrderWithTheThankYouStripHiddenBelowThem)
{
    auto& p = *panel;
    // The thank-you strip is the first child, so until it is raised it sits below every other
    // control.
    std::vector<juce::Component*> expected { &p.thankYou };

    for (const auto* row : { &p.mainKnobs, &p.triodeKnobs, &p.chordKnobs })
        for (const auto& knob : *row)
            expected.push_back (knob.get());

    for (auto* c : std::initializer_list<juce::Component*> { p.namMixKnob.get(), &p.mark, &p.eye, &p.presetBox, &p.valveSwitch,
                                                             &p.chordSwitch, &p.bandRocker, &p.infoDot, &p.captureSlot, &p.bypassSwitch })
        expected.push_back (c);

    const auto& children = p.getChildren();
    EXPECT_EQ (std::vector<juce::Component*> (children.begin(), children.end()), expected);
    EXPECT_FALSE (p.thankYou.isVisible());

    bool self = true, kids = false;
    // The panel itself takes no clicks but lets its children take them.
    p.getInterceptsMouseClicks (self, kids);
    EXPECT_FALSE (self);
    EXPECT_TRUE (kids);
}

TEST_F (Panel, TableDescriptionsReachTheirKnobsAndOthersKeepTheirCaption)
{
    // Polarity and volume are the two knobs whose table rows carry a description; it becomes
    // tooltip, description and help text.
    auto& polarity = panel->mainKnobs[1]->slider;
    EXPECT_EQ (polarity.getTooltip(), "which half of the wave gets the golden push");
    EXPECT_EQ (polarity.getDescription(), "which half of the wave gets the golden push");
    EXPECT_EQ (polarity.getHelpText(), "which half of the wave gets the golden push");
    EXPECT_EQ (panel->mainKnobs[5]->slider.getTooltip(), "how loud the effect comes out - the dry signal is not touched");

    auto& drive = panel->mainKnobs[0]->slider;
    // Drive has no description: its tooltip stays empty and its description falls back to its
    // caption.
    EXPECT_EQ (drive.getTooltip(), "");
    EXPECT_EQ (drive.getDescription(), "drive");
}

TEST_F (Panel, TriodeRowFollowsTheEngineAndChordRowTheSwitch)
{
    auto& p = *panel;
    EXPECT_TRUE (allActive (p.triodeKnobs, true));
    EXPECT_TRUE (allActive (p.chordKnobs, false));
    EXPECT_FALSE (p.bandRocker.active);
    EXPECT_FALSE (p.namMixKnob->active);
    EXPECT_TRUE (allActive (p.mainKnobs, true));

    // No audio: the engine still runs the triode, so the row stays lit.
    set ("valveMode", 0.0f);
    ticks (3);
    EXPECT_TRUE (p.triodeActive);
    EXPECT_TRUE (allActive (p.triodeKnobs, true));

    // The next block runs tanh and says so in the snapshot.
    processor.analysisSnapshot.valveModeIndex = 0;
    p.tick();
    EXPECT_FALSE (p.triodeActive);
    EXPECT_TRUE (allActive (p.triodeKnobs, false));
    EXPECT_TRUE (allActive (p.mainKnobs, true));

    // The chord row lights on the tick after the switch.
    set ("chordMode", 1.0f);
    p.tick();
    EXPECT_TRUE (p.chordActive);
    EXPECT_TRUE (allActive (p.chordKnobs, true));
    EXPECT_TRUE (p.bandRocker.active);

    // Exactly half way counts as off.
    processor.parameters.getRawParameterValue (zeqgrit::ParamIDs::chordMode)->store (0.5f);
    p.tick();
    EXPECT_FALSE (p.chordActive);
    EXPECT_TRUE (allActive (p.chordKnobs, false));
    EXPECT_FALSE (p.bandRocker.active);
}

TEST_F (Panel, CaptureMixLightsWhileACaptureIsLoaded)
{
    juce::String error;
    // loadNamModel reports why it failed through the error string, which is printed if the assert
    // fails.
    ASSERT_TRUE (processor.loadNamModel (captureFile ("synth_linear_64.nam"), error)) << error;
    // Loading a capture does not change the knob at once; the panel notices only on its next tick.
    EXPECT_FALSE (panel->namMixKnob->active);

    panel->tick();
    EXPECT_TRUE (panel->captureLoaded);
    EXPECT_TRUE (panel->namMixKnob->active);

    processor.clearNamModel();
    panel->tick();
    EXPECT_FALSE (panel->namMixKnob->active);
}

TEST_F (Panel, ThankYouStripShowsOnceFiveHoursHavePassed)
{
    auto& meter = processor.usageMeter;

    struct Case
    {
        double rate;
        juce::int64 counted, base;
        bool shows;
    };

    // Five hours is 18000 s, that is 18000 * 48000 samples at 48 kHz. One sample short doesn't
    // show; a sample rate of 0 never shows; 9000 s counted plus 9000 s of base from earlier runs
    // adds up to exactly five hours and shows.
    const Case cases[] = {
        { 48000.0, 18000LL * 48000 - 1, 0, false },
        { 0.0, 18000LL * 48000, 0, false },
        { 48000.0, 9000LL * 48000, 9000LL * 48000, true },   // exactly five hours over two runs
    };

    for (const auto& c : cases)
    {
        // The meter's fields are written directly so that no audio is needed to build up the
        // hours.
        meter.sampleRate = c.rate;
        meter.countedSamples = c.counted;
        meter.baseSamples = c.base;
        panel->tick();
        EXPECT_EQ (panel->thankYou.isVisible(), c.shows) << c.rate << " " << c.counted;
    }

    // On top of everything, without taking the focus...
    const auto& children = panel->getChildren();
    // Once shown, the strip is the last child, so it is drawn on top, yet it takes no keyboard
    // focus.
    EXPECT_EQ (children.getLast(), &panel->thankYou);
    EXPECT_FALSE (panel->thankYou.hasKeyboardFocus (true));

    // ...and not brought up again while it shows.
    panel->bypassSwitch.toFront (false);
    panel->tick();
    EXPECT_EQ (panel->getChildren().getLast(), &panel->bypassSwitch);

    meter.baseSamples = 0;
}

TEST_F (Panel, ClosingTheThankYouStripRemembersItForGood)
{
    auto& meter = processor.usageMeter;
    meter.sampleRate = 48000.0;
    meter.countedSamples = 18000LL * 48000;
    panel->tick();
    ASSERT_TRUE (panel->thankYou.isVisible());

    // Closing the strip hides it, sets thanked on the meter and writes that flag to the usage
    // file.
    panel->thankYou.onClose();
    EXPECT_FALSE (panel->thankYou.isVisible());
    EXPECT_TRUE (meter.thanked);

    // The usage file is read back as XML to check that the flag was actually stored.
    const auto stored = juce::XmlDocument::parse (zeqgrit::UsageMeter::getUsageFile());
    ASSERT_NE (stored, nullptr);
    EXPECT_TRUE (stored->getBoolAttribute ("thanked"));

    // The hours still exceed five, but thanked keeps the strip hidden on every later tick.
    panel->tick();
    EXPECT_FALSE (panel->thankYou.isVisible());
}

TEST_F (Panel, SheenTargetSpansSixPixelsAcrossTheFaceFromAnyChild)
{
    struct Case
    {
        juce::Component* over;
        juce::Point<float> at;
        juce::Point<float> target;
    };

    auto& p = *panel;
    // The target is (x / 1288 * 2 - 1) * 6 on each axis, and the same for y over 796: the corner
    // gives -6, the far corner +6 and the centre 0. A point on the info dot is first turned into
    // panel coordinates, here (1226, 30).
    const Case cases[] = {
        { &p, { 0.0f, 0.0f }, { -6.0f, -6.0f } },
        { &p, { 1288.0f, 796.0f }, { 6.0f, 6.0f } },
        { &p, { 644.0f, 398.0f }, { 0.0f, 0.0f } },
        { &p.infoDot, { 0.0f, 0.0f }, { (1226.0f / 1288.0f * 2.0f - 1.0f) * 6.0f, (30.0f / 796.0f * 2.0f - 1.0f) * 6.0f } },
    };

    for (const auto& c : cases)
    {
        p.mouseMove (mouseEventAt (*c.over, c.at));
        EXPECT_NEAR (p.parallaxTarget.x, c.target.x, 1e-4f);
        EXPECT_NEAR (p.parallaxTarget.y, c.target.y, 1e-4f);
    }

    // Leaving the panel, even from a child, returns the target to zero.
    p.mouseExit (mouseEventAt (p.infoDot, {}));
    EXPECT_EQ (p.parallaxTarget, juce::Point<float> ());
}

TEST_F (Panel, SheenEasesTowardItsTargetAndRestsWithinAQuarterPixel)
{
    zeqgrit::test::RepaintCounter window (*panel, { 0, 0, 1288, 796 });
    // Eighty ticks let earlier animations finish, so that the counts below come from the sheen
    // alone.
    ticks (80);   // let everything else settle
    window.take();

    // A gap of 0.25 px is within the rest threshold, so the offset does not move and nothing is
    // repainted.
    panel->parallaxTarget = { 0.25f, 0.0f };
    panel->tick();
    EXPECT_EQ (panel->parallaxOffset, juce::Point<float> ());
    EXPECT_EQ (window.take(), 0);

    // Each tick moves the offset 18% of the way to the target: 0.18 * 3 = 0.54 and 0.18 * -4 =
    // -0.72.
    panel->parallaxTarget = { 3.0f, -4.0f };
    panel->tick();
    EXPECT_NEAR (panel->parallaxOffset.x, 0.54f, 1e-5f);
    EXPECT_NEAR (panel->parallaxOffset.y, -0.72f, 1e-5f);
    EXPECT_GT (window.take(), 0);

    // After 60 more ticks the offset is within a quarter pixel, so the following tick neither
    // moves it nor repaints.
    ticks (60);
    EXPECT_LE (panel->parallaxOffset.getDistanceFrom (panel->parallaxTarget), 0.25f);
    window.take();
    panel->tick();
    EXPECT_EQ (window.take(), 0);
}

TEST_F (Panel, InfoDotOpensOneHelpOverlayAndItsDismissalHidesIt)
{
    // The panel sits in a window so that the overlay can really take keyboard focus.
    zeqgrit::test::OffscreenWindow window ({ 0, 0, 1288, 796 });
    window.addAndMakeVisible (*panel);

    panel->infoDot.onClick();
    ASSERT_NE (panel->helpPanel, nullptr);
    auto* overlay = panel->helpPanel.get();
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getBounds(), panel->getLocalBounds());
    EXPECT_EQ (panel->getChildren().getLast(), overlay);
    // The overlay fills the panel, sits on top and takes the focus as it opens.
    EXPECT_TRUE (overlay->hasKeyboardFocus (false));

    overlay->onDismiss();
    EXPECT_FALSE (overlay->isVisible());

    panel->bypassSwitch.toFront (false);
    // A second click reuses the same overlay instead of making another, shows it again and raises
    // it above the child that was moved to the front.
    panel->infoDot.onClick();
    EXPECT_EQ (panel->helpPanel.get(), overlay);
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (panel->getChildren().getLast(), overlay);

    // The overlay keeps covering the face through a new layout.
    panel->setSize (1000, 700);
    EXPECT_EQ (overlay->getBounds(), panel->getLocalBounds());

    // The panel is taken out of the window before the window is destroyed at the end of the scope.
    window.removeChildComponent (panel.get());
}

TEST_F (Panel, RenderScaleReRendersTheLayerOnlyForAStepOfAHundredth)
{
    auto& p = *panel;
    // Whether the layer was rendered again is seen from whether its pixel data object was
    // replaced.
    const auto first = p.backgroundLayer.getPixelData();

    // A change of 0.0099 is less than the step of 0.01, so the scale stays 1.0 and the layer keeps
    // its pixels.
    p.setRenderScale (1.0099f);
    EXPECT_EQ (p.backgroundLayer.getPixelData(), first);
    EXPECT_FLOAT_EQ (p.renderScale, 1.0f);

    p.setRenderScale (1.25f);
    EXPECT_NE (p.backgroundLayer.getPixelData(), first);
    EXPECT_FLOAT_EQ (p.renderScale, 1.25f);

    // Out-of-range scales land on the bounds.
    p.setRenderScale (0.1f);
    EXPECT_FLOAT_EQ (p.renderScale, 0.5f);
    p.setRenderScale (9.0f);
    EXPECT_FLOAT_EQ (p.renderScale, 4.0f);
    EXPECT_EQ (p.backgroundLayer.getWidth(), 4 * 1288);
}

TEST_F (Panel, AQuietTickAsksForNoRepaint)
{
    zeqgrit::test::RepaintCounter window (*panel, { 0, 0, 1288, 796 });
    ticks (130);
    window.take();

    // Seventy ticks cover more than a preset rescan, and even that asks for no repaint.
    ticks (70);   // more than a preset rescan
    EXPECT_EQ (window.take(), 0);

    // A row state change repaints (the row's knobs, the rocker and the labels); once the chord
    // switch's LED has faded in, the ticks are quiet again.
    set ("chordMode", 1.0f);
    window.take();
    // The tick that notices the chord switch repaints; once the LED fade has run its sixty ticks,
    // the next tick is quiet again.
    panel->tick();
    EXPECT_GT (window.take(), 0);
    ticks (60);
    window.take();
    panel->tick();
    EXPECT_EQ (window.take(), 0);
}

TEST_F (Panel, ARowThatLightsOrDimsIsRedrawnWithItsFrames)
{
    using namespace zeqgrit::test;
    // Records the regions each repaint asks for, so they can be repainted on their own below.
    RepaintRecorder window (*panel, { 0, 0, 1288, 796 });

    // The engine runs, so that the valve mode reaches the triode row through the snapshot as it
    // does in a host.
    constexpr int blockSize = 256;
    // Silent blocks are processed so the snapshot reports the valve mode as it would in a host.
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    const auto runBlock = [&]
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    };

    runBlock();
    panel->tick();
    window.take();
    // A full paint of the settled panel is the starting picture; each step then repaints only the
    // recorded regions over it.
    auto screen = paintWhole (*panel);

    struct Step
    {
        const char* id;
        float value;
        size_t row;
        bool lit;
    };

    const Step steps[] = {
        { "chordMode", 1.0f, 2, true },
        { "valveMode", 0.0f, 1, false },
        { "chordMode", 0.0f, 2, false },
        { "valveMode", 1.0f, 1, true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.id) + " " + juce::String (step.value));
        // A copy is kept before the change to prove that the frame's look really changed.
        const auto before = screen.createCopy();

        set (step.id, step.value);
        runBlock();
        panel->tick();
        ASSERT_EQ (step.row == 1 ? panel->triodeActive : panel->chordActive, step.lit);

        // Only the areas requested since the last read are painted over the kept picture; if a
        // changed area was never requested, it would still differ from the fresh full paint.
        paintOver (screen, *panel, window.take());
        const auto fresh = paintWhole (*panel);
        // The frame's bounds are widened by 3 px so that the pixels around its edge are counted
        // too.
        const auto frame = panel->rowFrames[step.row].getBounds().getSmallestIntegerContainer().expanded (3);

        // The frame's colour changes, and after the repaints the window shows nothing stale. (A
        // part painted under a clip may round a sheen pixel by one step the other way.)
        constexpr int rounding = 2;
        // More than 1000 changed pixels around the frame show that its colour really changed.
        EXPECT_GT (countDifferingPixels (before, fresh, frame, rounding), 1000);
        EXPECT_EQ (countDifferingPixels (screen, fresh, frame, rounding), 0);
        EXPECT_EQ (countDifferingPixels (screen, fresh, panel->getLocalBounds(), rounding), 0);
        screen = fresh;
    }

    // Ends playback started by prepareToPlay above.
    processor.releaseResources();
}
