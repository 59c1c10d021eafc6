/*
 * Tests the help sheet at three levels: the static topic table returned by getHelpTopic, the
 * HelpPanel overlay built from it, and the overlay opened for real over the whole face.
 * HelpFixture builds a processor, a look-and-feel and a HelpPanel that reads the processor's
 * parameters, and it counts every onDismiss call. Its helpers look up a row by parameter id and
 * cast that row's demo to the control type the test expects, throwing when either step fails.
 * HelpOverPanel instead opens the overlay through the face's info dot, inside an offscreen window,
 * so that keys take the peer's route and keyboard focus can really move.
 */
#include "ComponentTestSupport.h"
#include "PanelFixture.h"

#include "editor/BatSwitch.h"
#include "editor/Footswitch.h"
#include "editor/HelpOverlay.h"
#include "editor/Palette.h"
#include "editor/PedalKnob.h"
#include "editor/PedalLookAndFeel.h"
#include "editor/Rocker.h"
#include "plugin/PluginProcessor.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>

using namespace zeqgrit::pedal;
using zeqgrit::test::mouseEventAt;

namespace
{
// Topic fields may be null. Mapping null to an empty juce::String lets a row's nullptr option
// compare equal to a topic's null option inside EXPECT_EQ, with no separate null checks.
juce::String utf8 (const char* text)
{
    return text != nullptr ? juce::String::fromUTF8 (text) : juce::String();
}

// Members are constructed in the order they are declared. The overlay comes last because it takes
// references to the processor's parameters and to lookAndFeel, so both exist before it is built
// and are destroyed after it.
struct HelpFixture : ::testing::Test
{
    zeqgrit::test::TempHome home;
    ZeqGritAudioProcessor processor;
    PedalLookAndFeel lookAndFeel;
    HelpPanel overlay { processor.parameters, lookAndFeel };
    // Counts onDismiss calls. Tests reset it to 0 before each case, so each case checks for
    // exactly one call or none.
    int dismissals = 0;

    HelpFixture()
    {
        // The destructor detaches this look-and-feel again in its body, which runs before any
        // member is destroyed.
        overlay.setLookAndFeel (&lookAndFeel);
        overlay.onDismiss = [this] { ++dismissals; };
        // This is the same size as the window in HelpOverPanel. The layout numbers checked below,
        // such as the viewport at (60, 124, 1168, 612), follow from it.
        overlay.setBounds (0, 0, 1288, 796);
    }

    ~HelpFixture() override { overlay.setLookAndFeel (nullptr); }

    // The value is given in the parameter's own units and converted to 0..1 before it reaches the
    // host. For example, set ("drive", 30) leaves the drive demo slider at 30.
    void set (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Linear search over the overlay's rows. A missing id throws instead of returning a dangling
    // reference, and gtest reports the throw as a failure of the test that asked.
    HelpPanel::Entry& entryFor (const char* paramId)
    {
        for (auto& entry : overlay.entries)
            if (entry->paramId == paramId)
                return *entry;

        throw std::runtime_error ("no row");
    }

    template <typename Demo>
    Demo& demoFor (const char* paramId)
    {
        // Casting to the wrong control kind gives null here, which is turned into a throw, so
        // callers can always bind the result to a reference.
        auto* demo = dynamic_cast<Demo*> (entryFor (paramId).demo.get());

        if (demo == nullptr)
            throw std::runtime_error ("wrong demo kind");

        return *demo;
    }
};

// Visits the root first and then every descendant, depth first, so the checks cover nested
// subcomponents of a demo as well as the demo itself.
void forEachComponentIn (juce::Component& root, const std::function<void (juce::Component&)>& fn)
{
    fn (root);

    for (auto* child : root.getChildren())
        forEachComponentIn (*child, fn);
}
} // namespace

TEST (HelpTable, ExplainsEveryControlOfTheFaceInOrder)
{
    struct Row
    {
        const char* paramId;
        HelpTopic::Kind kind;
        const char* label;
        const char* optionA;
        const char* optionB;
    };

    // The expected table, in the order the face shows its controls. Options are nullptr where a
    // topic has none, and utf8 turns that into an empty string.
    const Row rows[] = {
        { "drive", HelpTopic::knob, "drive", nullptr, nullptr },
        { "polarity", HelpTopic::knob, "polarity", nullptr, nullptr },
        { "bias", HelpTopic::knob, "bias", nullptr, nullptr },
        { "preCut", HelpTopic::knob, "pre-cut", nullptr, nullptr },
        { "mix", HelpTopic::knob, "mix", nullptr, nullptr },
        { "volume", HelpTopic::knob, "volume", nullptr, nullptr },
        { "valveMode", HelpTopic::twoWaySwitch, "valve", "TANH", "TRIODE" },
        { "stage2Gain", HelpTopic::knob, "stage 2", nullptr, nullptr },
        { "toneCut", HelpTopic::knob, "tone cut", nullptr, nullptr },
        { "sag", HelpTopic::knob, "sag", nullptr, nullptr },
        { "sagRelease", HelpTopic::knob, "sag rel", nullptr, nullptr },
        { "dynTone", HelpTopic::knob, "dyn tone", nullptr, nullptr },
        { "octave", HelpTopic::knob, "octave", nullptr, nullptr },
        { "drift", HelpTopic::knob, "drift", nullptr, nullptr },
        { "starve", HelpTopic::knob, "starve", nullptr, nullptr },
        { "cleanup", HelpTopic::knob, "clean-up", nullptr, nullptr },
        { "namMix", HelpTopic::knob, "nam mix", nullptr, nullptr },
        { "chordMode", HelpTopic::footswitch, "chord", "CHORD", nullptr },
        { "chordBands", HelpTopic::bandRocker, "bands", "3", "2" },
        { "xoverLow", HelpTopic::knob, "xover lo", nullptr, nullptr },
        { "xoverHigh", HelpTopic::knob, "xover hi", nullptr, nullptr },
        { "bandTilt", HelpTopic::knob, "tilt", nullptr, nullptr },
        { "chordKnee", HelpTopic::knob, "knee", nullptr, nullptr },
        { "bypass", HelpTopic::footswitch, "bypass", "BYPASS", nullptr },
    };

    // Ties the table's length to numHelpTopics at compile time, so adding a topic without a row
    // here stops the build instead of leaving the topic unchecked.
    static_assert (std::size (rows) == (size_t) numHelpTopics);
    zeqgrit::test::TempHome home;
    ZeqGritAudioProcessor processor;

    for (int i = 0; i < numHelpTopics; ++i)
    {
        const auto& topic = getHelpTopic (i);
        const auto& row = rows[i];
        EXPECT_STREQ (topic.paramId, row.paramId) << i;
        EXPECT_EQ (topic.kind, row.kind) << row.paramId;
        EXPECT_EQ (utf8 (topic.label), utf8 (row.label)) << row.paramId;
        EXPECT_EQ (utf8 (topic.optionA), utf8 (row.optionA)) << row.paramId;
        EXPECT_EQ (utf8 (topic.optionB), utf8 (row.optionB)) << row.paramId;
        // Only knob topics carry a symbol. Every switch, rocker and footswitch row must leave it
        // null.
        EXPECT_EQ (topic.symbol != nullptr, topic.kind == HelpTopic::knob) << row.paramId;
        EXPECT_NE (processor.parameters.getParameter (row.paramId), nullptr) << row.paramId;

        const auto text = utf8 (topic.text);
        EXPECT_TRUE (text.endsWith (".")) << row.paramId;
        EXPECT_GT (text.length(), 60) << row.paramId;
        EXPECT_EQ (topic.extra != nullptr, i == 1) << row.paramId;
    }

    EXPECT_EQ (utf8 (getHelpTopic (1).extra), juce::String::fromUTF8 ("\xcf\x86 \xe2\x86\x94 \xcf\x86^{-1}"));
    EXPECT_EQ (utf8 (getHelpTopic (10).symbol), juce::String::fromUTF8 ("\xcf\x84_s"));
    EXPECT_EQ (utf8 (getHelpTopic (0).text),
               "How hard the signal is pushed into the valve. Turn it up for more fuzz, and for more compression along with it.");
    EXPECT_EQ (utf8 (getHelpTopic (23).text),
               "Passes your signal through untouched. The fuzz keeps running behind it and the two are crossfaded, so it "
               "never clicks and never clips the first note back in.");
}

TEST_F (HelpFixture, ListsTheRowsInTableOrderInAVerticalScroller)
{
    ASSERT_EQ (overlay.entries.size(), (size_t) numHelpTopics);

    for (int i = 0; i < numHelpTopics; ++i)
    {
        const auto& entry = *overlay.entries[(size_t) i];
        EXPECT_EQ (entry.paramId, getHelpTopic (i).paramId);
        EXPECT_EQ (entry.getParentComponent(), &overlay.content);
        // Rows are stacked at 92 px each, so row i starts at y = 92 * i. With 24 topics that gives
        // 24 * 92 = 2208, the content height checked below.
        EXPECT_EQ (entry.getBounds(), juce::Rectangle<int> (0, 92 * i, overlay.content.getWidth(), 92));
    }

    EXPECT_EQ (overlay.viewport.getViewedComponent(), &overlay.content);
    EXPECT_EQ (overlay.content.getHeight(), 2208);
    // Content exactly as wide as the viewport's visible width leaves nothing to scroll sideways,
    // which is why only the vertical bar shows.
    EXPECT_EQ (overlay.content.getWidth(), overlay.viewport.getMaximumVisibleWidth());
    EXPECT_TRUE (overlay.viewport.isVerticalScrollBarShown());
    EXPECT_FALSE (overlay.viewport.isHorizontalScrollBarShown());
    EXPECT_TRUE (overlay.viewport.getVerticalScrollBar().isVisible());
    EXPECT_FALSE (overlay.viewport.getHorizontalScrollBar().isVisible());
    EXPECT_EQ (overlay.viewport.getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId), juce::Colour (Palette::bronze));
    EXPECT_TRUE (overlay.getWantsKeyboardFocus());
    EXPECT_FALSE (overlay.isOpaque());
}

TEST_F (HelpFixture, LaysOutTheHeaderCloseBoxAndList)
{
    // The close box spans x from 1198 to 1234. The click and hover tests rely on 1234 being just
    // outside it.
    EXPECT_EQ (overlay.closeBox, juce::Rectangle<float> (1198.0f, 54.0f, 36.0f, 36.0f));
    EXPECT_EQ (overlay.viewport.getBounds(), juce::Rectangle<int> (60, 124, 1168, 612));

    EXPECT_EQ (overlay.headingPath.text, "WHAT EVERYTHING DOES");
    EXPECT_EQ (overlay.hintPath.text, "CLICK ANYWHERE OUTSIDE TO GO BACK");

    const auto heading = overlay.headingPath.path.getBounds();
    const auto hint = overlay.hintPath.path.getBounds();
    EXPECT_NEAR (heading.getX(), 66.0f, 2.0f);
    EXPECT_NEAR (heading.getCentreY(), 58.0f + 14.0f, 3.0f);
    EXPECT_NEAR (hint.getX(), 66.0f, 2.0f);
    EXPECT_NEAR (hint.getCentreY(), 86.0f + 9.0f, 3.0f);
    EXPECT_GT (heading.getHeight(), hint.getHeight());

    // Too small for its inner box: no box, no text, nothing to lay out in.
    overlay.setSize (80, 300);
    EXPECT_TRUE (overlay.getInnerBox().isEmpty());
    EXPECT_TRUE (overlay.headingPath.path.isEmpty());
    EXPECT_EQ (overlay.viewport.getWidth(), 0);
}

TEST_F (HelpFixture, EachRowShowsTheRightLiveControl)
{
    struct Case
    {
        const char* paramId;
        juce::Rectangle<int> demoBounds;
    };

    // Demo bounds are relative to their 92 px row. Every demo ends by x = 144 (4 + 140), leaving
    // room for the title column to its right.
    const Case cases[] = {
        { "drive", { 22, 6, 104, 80 } },
        { "valveMode", { 4, 26, 140, 40 } },
        { "chordBands", { 4, 26, 140, 40 } },
        { "chordMode", { 23, 5, 101, 82 } },
        { "bypass", { 23, 5, 101, 82 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (entryFor (c.paramId).demo->getBounds(), c.demoBounds) << c.paramId;

    // The polarity demo shows the topic's extra text as its caption, the same string the table
    // test expects for topic 1.
    const auto& polarity = demoFor<PedalKnob> ("polarity");
    EXPECT_EQ (polarity.caption, juce::String::fromUTF8 ("\xcf\x86 \xe2\x86\x94 \xcf\x86^{-1}"));
    EXPECT_EQ (polarity.symbol, juce::String::fromUTF8 ("\xce\xb1"));
    EXPECT_EQ (polarity.sizeClass, 0);
    EXPECT_FLOAT_EQ (polarity.maxKnobDiameter, 56.0f);
    EXPECT_EQ (demoFor<PedalKnob> ("cleanup").caption, "clean-up");
    EXPECT_EQ (demoFor<PedalKnob> ("namMix").caption, "nam mix");

    const auto& bypass = demoFor<Footswitch> ("bypass");
    EXPECT_TRUE (bypass.ledInverted);
    EXPECT_EQ (bypass.style, 0);
    EXPECT_EQ (bypass.label, "BYPASS");

    const auto& chord = demoFor<Footswitch> ("chordMode");
    EXPECT_FALSE (chord.ledInverted);
    EXPECT_EQ (chord.style, Footswitch::playButtonStyle);

    const auto& bat = demoFor<BatSwitch> ("valveMode");
    EXPECT_EQ (bat.leftLabel, "TANH");
    EXPECT_EQ (bat.rightLabel, "TRIODE");

    const auto& rocker = demoFor<Rocker> ("chordBands");
    EXPECT_EQ (rocker.onLabel, "3");
    EXPECT_EQ (rocker.offLabel, "2");

    // Every demo uses the fixture's look-and-feel, so a demo is drawn like the matching control on
    // the face.
    for (auto& entry : overlay.entries)
        EXPECT_EQ (&entry->demo->getLookAndFeel(), &lookAndFeel) << entry->paramId;
}

TEST_F (HelpFixture, RowTextsAreTheUpperCasedTitleAndTheFittedDescription)
{
    const auto& entry = entryFor ("sagRelease");
    EXPECT_EQ (entry.titlePath.text, "SAG REL");
    EXPECT_EQ (entry.textPath.text, utf8 (getHelpTopic (10).text));

    const auto title = entry.titlePath.path.getBounds();
    const auto text = entry.textPath.path.getBounds();
    // The title starts near x = 158, just to the right of the widest demo, which ends at 144.
    EXPECT_NEAR (title.getX(), 158.0f, 2.0f);
    EXPECT_LT (title.getBottom(), 22.0f);
    EXPECT_GE (text.getY(), 24.0f);
    // The description must end at least 8 px inside the row's right edge, with 1 px of slack for
    // path bounds.
    EXPECT_LE (text.getRight(), (float) entry.getWidth() - 8.0f + 1.0f);
    EXPECT_LE (text.getBottom(), 92.0f);

    // The longest description still fits its four lines.
    for (auto& e : overlay.entries)
        EXPECT_LE (e->textPath.path.getBounds().getBottom(), 92.0f) << e->paramId;
}

TEST_F (HelpFixture, DemoControlsFollowTheirParametersButTakeNoInput)
{
    auto& drive = demoFor<PedalKnob> ("drive");
    set ("drive", 30.0f);
    // The demo slider reads the parameter back in its own units, not as a 0..1 value.
    EXPECT_NEAR (drive.slider.getValue(), 30.0, 1e-3);

    auto& bat = demoFor<BatSwitch> ("valveMode");
    set ("valveMode", 0.0f);
    EXPECT_FALSE (bat.getToggleState());

    // The switch's fade runs on the owner's ticks.
    EXPECT_EQ (bat.glowLevel, 1.0f);
    for (int i = 0; i < 20; ++i)
        overlay.tick();
    EXPECT_EQ (bat.glowLevel, 0.0f);

    auto& bypass = demoFor<Footswitch> ("bypass");
    set ("bypass", 1.0f);
    // Bypass on dims the footswitch glow, since that demo's LED is inverted. Forty ticks must
    // bring it below 0.01.
    for (int i = 0; i < 40; ++i)
        overlay.tick();
    EXPECT_LT (bypass.glowLevel, 0.01f);

    // A click on a demo lands on its row, which ignores it.
    for (auto& entry : overlay.entries)
    {
        bool self = true, children = true;
        entry->demo->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);

        const auto centre = entry->demo->getBounds().getCentre();
        // A demo takes no clicks, so a hit test at the demo's centre returns the row instead. A
        // click there therefore never changes a parameter.
        EXPECT_EQ (entry->getComponentAt (centre), entry.get()) << entry->paramId;
    }
}

TEST_F (HelpFixture, KeyboardFocusNeverEntersADemoControl)
{
    for (auto& entry : overlay.entries)
        forEachComponentIn (*entry->demo, [&] (juce::Component& c)
        {
            EXPECT_FALSE (c.getWantsKeyboardFocus()) << entry->paramId;
            EXPECT_FALSE (c.getMouseClickGrabsKeyboardFocus()) << entry->paramId;
        });

    // Focus can only be held inside a real window, so the overlay is placed in one before it grabs
    // focus.
    zeqgrit::test::OffscreenWindow window ({ 0, 0, 1288, 796 });
    window.addAndMakeVisible (overlay);
    overlay.grabKeyboardFocus();
    ASSERT_TRUE (overlay.hasKeyboardFocus (false));

    // Forty forward focus moves, more than the overlay has focusable parts. At each step the
    // focused component must be neither a demo nor inside one.
    for (int i = 0; i < 40; ++i)
    {
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        {
            for (auto& entry : overlay.entries)
                EXPECT_FALSE (entry->demo->isParentOf (focused) || focused == entry->demo.get()) << entry->paramId;

            focused->moveKeyboardFocusToSibling (true);
        }
    }

    // Detaches the fixture-owned overlay before the window, which is local to this test, is
    // destroyed.
    window.removeChildComponent (&overlay);
}

TEST_F (HelpFixture, EscapeAloneDismisses)
{
    struct Case
    {
        juce::KeyPress key;
        bool used;
    };

    // Only Escape with no modifiers is used. Ctrl, Shift or Alt with it, and Return, are declined
    // and call nothing.
    const Case cases[] = {
        { juce::KeyPress (juce::KeyPress::escapeKey), true },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0), false },
        { juce::KeyPress (juce::KeyPress::returnKey), false },
    };

    for (const auto& c : cases)
    {
        dismissals = 0;
        EXPECT_EQ (overlay.keyPressed (c.key), c.used) << c.key.getTextDescription();
        EXPECT_EQ (dismissals, c.used ? 1 : 0) << c.key.getTextDescription();
    }

    // With no handler, even a plain Escape is declined, so the key can go on to other handlers.
    overlay.onDismiss = nullptr;
    EXPECT_FALSE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (HelpFixture, ClickInTheMarginOrOnTheCrossDismissesAndInsideDoesNot)
{
    struct Case
    {
        juce::Point<float> at;
        bool dismisses;
    };

    // On a 1288 px overlay the inner box runs from x = 46 up to, but not including, 1242. That
    // leaves a 46 px margin on each side. The close box lies inside the inner box, yet a click on
    // it still dismisses.
    const Case cases[] = {
        { { 20.0f, 400.0f }, true },       // the dark margin
        { { 45.9f, 400.0f }, true },
        { { 46.0f, 400.0f }, false },      // the inner box's edge is inside
        { { 1242.0f, 400.0f }, true },     // its right edge is outside
        { { 1216.0f, 72.0f }, true },      // the close cross
        { { 1198.0f, 54.0f }, true },
        { { 1234.0f, 72.0f }, false },     // just right of the close box, inside the inner box
        { { 300.0f, 70.0f }, false },      // the heading
        { { 600.0f, 500.0f }, false },
    };

    for (const auto& c : cases)
    {
        dismissals = 0;
        overlay.mouseUp (mouseEventAt (overlay, c.at));
        EXPECT_EQ (dismissals, c.dismisses ? 1 : 0) << c.at.toString();
    }

    // With no inner box every click is outside it.
    overlay.setSize (90, 400);
    // At 90 px wide there is no inner box, so even a click in the middle counts as outside it.
    dismissals = 0;
    overlay.mouseUp (mouseEventAt (overlay, { 45.0f, 200.0f }));
    EXPECT_EQ (dismissals, 1);

    overlay.onDismiss = nullptr;
    // Clicking with onDismiss cleared must simply do nothing.
    overlay.mouseUp (mouseEventAt (overlay, { 5.0f, 5.0f }));   // nothing to call
}

TEST_F (HelpFixture, CrossGlowsWhileTheMouseIsOverIt)
{
    const auto box = overlay.closeBox.toNearestInt();
    const auto glow = juce::Colour (Palette::glow);
    const auto gold = juce::Colour (Palette::gold);

    const auto before = zeqgrit::test::render (overlay);
    // Near the close box, before any hover, there are more than ten pixels within 20 of gold and
    // none near the glow colour.
    EXPECT_GT (zeqgrit::test::countPixelsNear (before, box, gold, 20), 10);
    EXPECT_EQ (zeqgrit::test::countPixelsNear (before, box, glow, 20), 0);

    overlay.mouseMove (mouseEventAt (overlay, overlay.closeBox.getCentre()));
    EXPECT_TRUE (overlay.closeHover);
    const auto hovered = zeqgrit::test::render (overlay);
    EXPECT_GT (zeqgrit::test::countPixelsNear (hovered, box, glow, 20), 10);

    overlay.mouseMove (mouseEventAt (overlay, overlay.closeBox.getBottomRight()));   // right and bottom edges are out
    EXPECT_FALSE (overlay.closeHover);

    overlay.mouseMove (mouseEventAt (overlay, overlay.closeBox.getTopLeft()));
    EXPECT_TRUE (overlay.closeHover);
    // Leaving the overlay clears the hover, wherever the exit event reports the mouse.
    overlay.mouseExit (mouseEventAt (overlay, {}));
    EXPECT_FALSE (overlay.closeHover);
}

namespace
{
// The overlay open over the whole face, in a window that can hold the keyboard focus. The face's
// own controls stay behind the overlay, and many of them still take the focus.
struct HelpOverPanel : zeqgrit::test::PanelFixture
{
    zeqgrit::test::OffscreenWindow window { { 0, 0, 1288, 796 } };
    // Points at the panel's own overlay. It is read after the info dot's click, and the panel owns
    // it.
    HelpPanel* overlay = nullptr;

    HelpOverPanel()
    {
        window.addAndMakeVisible (*panel);
        panel->infoDot.onClick();
        overlay = panel->helpPanel.get();
    }

    // Takes the panel out of the window before the window, declared as a member, is destroyed.
    ~HelpOverPanel() override { window.removeChildComponent (panel.get()); }

    // A key as the window receives it, so that it takes the framework's own way to its target.
    bool press (const juce::KeyPress& key) { return window.getPeer()->handleKeyPress (key); }

    bool focusIsInOverlay() const
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        // Counts the overlay itself as well as any descendant of it, such as the viewport.
        return focused != nullptr && (focused == overlay || overlay->isParentOf (focused));
    }
};
} // namespace

TEST_F (HelpOverPanel, TabAndShiftTabGoRoundTheOverlayAndEscapeStillClosesIt)
{
    ASSERT_NE (overlay, nullptr);
    ASSERT_TRUE (overlay->hasKeyboardFocus (false));

    // One round with plain Tab and one with Shift+Tab. Each round must stay inside the overlay
    // even though the face's controls behind it can take focus.
    for (const auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::shiftModifier) })
    {
        std::set<juce::Component*> visited;

        // Six presses per round. Every one must be consumed and leave focus inside the overlay,
        // never on the face behind it.
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::tabKey, mods, 0)));
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            ASSERT_TRUE (focusIsInOverlay()) << "Tab #" << i << (mods.isShiftDown() ? " with Shift" : "") << " moved to "
                                             << (focused != nullptr ? focused->getName() + " (" + focused->getTitle() + ")"
                                                                    : juce::String ("nothing"));
            visited.insert (focused);
        }

        // The list takes its turn, so that the arrow keys can scroll it, and the round comes back.
        EXPECT_TRUE (visited.count (&overlay->viewport) == 1);
        EXPECT_TRUE (visited.count (overlay) == 1);
    }

    // From inside the list as well as from the sheet itself.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (overlay->isVisible());

        panel->infoDot.onClick();
        ASSERT_TRUE (overlay->isVisible());
        // Gives the list the focus so that the next Escape is pressed from inside the viewport.
        overlay->viewport.grabKeyboardFocus();
        ASSERT_TRUE (overlay->viewport.hasKeyboardFocus (false));
    }
}

TEST_F (HelpOverPanel, TheThankYouStripComesUpBelowAnOpenOverlay)
{
    auto& meter = processor.usageMeter;
    meter.sampleRate = 48000.0;
    // Counts 18000 seconds of audio at 48 kHz. The next panel tick must bring up the thank-you
    // strip, as the assertion requires.
    meter.countedSamples = 18000LL * 48000;
    panel->tick();

    ASSERT_TRUE (panel->thankYou.isVisible());
    const auto& children = panel->getChildren();
    // The overlay stays the last child, so it is drawn on top. The strip is inserted below it, and
    // focus stays inside the overlay.
    EXPECT_EQ (children.getLast(), overlay);
    EXPECT_LT (children.indexOf (&panel->thankYou), children.indexOf (overlay));
    EXPECT_TRUE (focusIsInOverlay());

    // Closed, the overlay leaves the strip on top of the face.
    overlay->onDismiss();
    EXPECT_TRUE (panel->thankYou.isVisible());
    // After the overlay closes, a hit test at the strip's centre finds the strip itself, so
    // nothing covers it.
    EXPECT_EQ (panel->getComponentAt (panel->thankYou.getBounds().getCentre()), &panel->thankYou);
}
