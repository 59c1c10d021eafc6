/*
 * Tests the thank-you strip and the info dot by calling their mouse handlers directly with
 * synthetic events from mouseEventAt. StripFixture wires the strip's openPage and onClose
 * callbacks to recorders, so the tests can see what a release does without opening anything. It
 * also gives the strip a 420 x 30 size. The hover tests combine RepaintCounter, which counts
 * repaints, with render and litAmount, which compare how much of a region is lit before and after.
 */
#include "ComponentTestSupport.h"

#include "editor/InfoDot.h"
#include "editor/Palette.h"
#include "editor/ThankYouStrip.h"
#include "usage/UsageMeter.h"

#include <gtest/gtest.h>

using namespace zeqgrit::pedal;
using zeqgrit::test::mouseEventAt;
using zeqgrit::test::RepaintCounter;

namespace
{
// The position given to setBounds does not matter to these tests; all events use the strip's local
// coordinates, with a width of 420 and a height of 30.
struct StripFixture : ::testing::Test
{
    ThankYou strip;
    juce::StringArray pagesOpened;
    int closes = 0;

    StripFixture()
    {
        // Records each URL the strip asks to open, as a string, instead of opening it.
        strip.openPage = [this] (const juce::URL& url) { pagesOpened.add (url.toString (false)); };
        strip.onClose = [this] { ++closes; };
        strip.setBounds (434, 670, 420, 30);
    }
};
} // namespace

// The strip becomes due once the counted plus the base samples reach 18000 seconds at the meter's
// sample rate, unless thanked is set.
TEST (ThankYou, IsDueFromFiveHoursAtTheMetersRateUnlessThanked)
{
    struct Case
    {
        double rate;
        juce::int64 counted, base;
        bool thanked;
        bool due;
    };

    // 18000 s × 48000 Hz = 864,000,000 samples. At 96000 Hz the same count covers only half that
    // time, and at rate 0 no count is ever due.
    constexpr juce::int64 fiveHours = 18000LL * 48000LL;

    const Case cases[] = {
        { 48000.0, fiveHours - 1, 0, false, false },
        { 48000.0, fiveHours, 0, false, true },
        { 48000.0, fiveHours / 2, fiveHours / 2, false, true },   // earlier runs count
        { 48000.0, 0, fiveHours * 3, false, true },
        { 48000.0, fiveHours, 0, true, false },
        { 0.0, fiveHours, 0, false, false },
        { 96000.0, fiveHours, 0, false, false },                  // only 2.5 hours at 96 kHz
    };

    for (const auto& c : cases)
    {
        // A fresh meter for each case, with its fields set directly.
        zeqgrit::UsageMeter meter;
        meter.sampleRate = c.rate;
        meter.countedSamples = c.counted;
        meter.baseSamples = c.base;
        meter.thanked = c.thanked;
        EXPECT_EQ (ThankYou::isDue (meter), c.due) << c.rate << " " << c.counted << " " << c.base << " " << c.thanked;
        meter.countedSamples = 0;   // nothing of this to save
        meter.baseSamples = 0;
        meter.thanked = false;
    }
}

// The strip also starts hidden when it is not in the fixture.
TEST_F (StripFixture, StartsHiddenTakesItsOwnClicksAndPointsAHand)
{
    ThankYou fresh;
    EXPECT_FALSE (fresh.isVisible());

    // Both flags start at the opposite of the expected values, so the call must really write them.
    bool selfClicks = false, childClicks = true;
    fresh.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_TRUE (selfClicks);
    EXPECT_FALSE (childClicks);
    EXPECT_EQ (fresh.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

// At a height of 30 the box is 14 wide; its centre sits 0.95 box widths in from the right edge
// (420 - 13.3 = 406.7) and at half the height.
TEST_F (StripFixture, CloseBoxSitsAtTheRightAndShrinksWithAShortStrip)
{
    const auto box = strip.getCloseBoxBounds();
    EXPECT_FLOAT_EQ (box.getWidth(), 14.0f);
    EXPECT_FLOAT_EQ (box.getCentreX(), 420.0f - 0.95f * 14.0f);
    EXPECT_FLOAT_EQ (box.getCentreY(), 15.0f);

    // A shorter strip gives a smaller box, 10.4 wide, centred at 420 - 9.88 = 410.12.
    strip.setSize (420, 20);
    const auto small = strip.getCloseBoxBounds();
    EXPECT_FLOAT_EQ (small.getWidth(), 10.4f);
    EXPECT_FLOAT_EQ (small.getCentreX(), 420.0f - 0.95f * 10.4f);

    // The message starts 14 px in and is left-aligned.
    EXPECT_NEAR (strip.text.path.getBounds().getX(), 14.0f, 1.5f);
    EXPECT_EQ (strip.text.text, "FIVE HOURS OF ZEQ-GRIT  -  HELP FUND THE NEXT PEDAL");
}

// Every release closes the strip exactly once. Only releases outside the close box also ask for
// the page to be opened.
TEST_F (StripFixture, ReleaseOnTheCloseBoxClosesAndElsewhereOpensThePageFirst)
{
    const auto box = strip.getCloseBoxBounds();
    // The box is half-open: the left and top edges are inside, the right and bottom edges are
    // outside, so eps probes just inside the far corner.
    const float eps = 0.01f;

    struct Case
    {
        juce::Point<float> at;
        bool opensPage;
    };

    const Case cases[] = {
        { box.getCentre(), false },
        { box.getTopLeft(), false },                                          // left and top edges are in
        { { box.getRight() - eps, box.getBottom() - eps }, false },
        { { box.getRight(), box.getCentreY() }, true },                       // right and bottom edges are out
        { { box.getCentreX(), box.getBottom() }, true },
        { { 40.0f, 15.0f }, true },
        { { -50.0f, 300.0f }, true },                                         // dragged off and released outside
    };

    for (const auto& c : cases)
    {
        // The recorders are reset for each case so that the counts belong to that case alone.
        pagesOpened.clear();
        closes = 0;
        strip.mouseUp (mouseEventAt (strip, c.at));
        EXPECT_EQ (closes, 1) << c.at.toString();
        EXPECT_EQ (pagesOpened.size(), c.opensPage ? 1 : 0) << c.at.toString();
    }

    // The last case opens the page, so the first recorded URL comes from it.
    EXPECT_EQ (pagesOpened[0], "https://morvelliantech.example/donate");
}

TEST_F (StripFixture, TheCloseCrossLightsUnderThePointer)
{
    // The window hosts the strip so that repaint requests can be counted. The test expects each
    // take() to report only the repaints made since the previous call.
    RepaintCounter window (strip, { 0, 0, 1288, 796 });
    // Integer pixel area around the close cross, used to compare how lit it is.
    const auto cross = strip.getCloseBoxBounds().getSmallestIntegerContainer();
    const auto normal = zeqgrit::test::render (strip);

    // Moving away from the box does not change the hover state, so nothing is repainted.
    strip.mouseMove (mouseEventAt (strip, { 40.0f, 15.0f }));
    EXPECT_FALSE (strip.closeHover);
    EXPECT_EQ (window.take(), 0);

    strip.mouseMove (mouseEventAt (strip, strip.getCloseBoxBounds().getCentre()));
    EXPECT_TRUE (strip.closeHover);
    EXPECT_GT (window.take(), 0);
    EXPECT_GT (zeqgrit::test::litAmount (zeqgrit::test::render (strip), cross), zeqgrit::test::litAmount (normal, cross));

    // Moving within the box keeps the hover state as it was; a repaint comes only when the state
    // changes.
    strip.mouseMove (mouseEventAt (strip, strip.getCloseBoxBounds().getCentre() + juce::Point<float> (1.0f, 0.0f)));
    EXPECT_EQ (window.take(), 0);

    strip.mouseExit (mouseEventAt (strip, { -5.0f, -5.0f }));
    EXPECT_FALSE (strip.closeHover);
    EXPECT_GT (window.take(), 0);
    // A second exit changes nothing and so requests no repaint.
    strip.mouseExit (mouseEventAt (strip, { -5.0f, -5.0f }));
    EXPECT_EQ (window.take(), 0);

    // Takes the fixture's strip out of the window before the window goes out of scope.
    window.removeChildComponent (&strip);
}

TEST (InfoDot, ReleaseAnywhereOpensHelpAndHoverBrightensTheRing)
{
    InfoDot dot;
    dot.setBounds (1226, 30, 24, 24);
    int clicks = 0;

    dot.mouseUp (mouseEventAt (dot, { 12.0f, 12.0f }));   // without a handler: nothing
    dot.onClick = [&] { ++clicks; };
    dot.mouseUp (mouseEventAt (dot, { 12.0f, 12.0f }));
    // A release far outside the dot's bounds still counts as a click.
    dot.mouseUp (mouseEventAt (dot, { 300.0f, -40.0f }));
    EXPECT_EQ (clicks, 2);

    const auto normal = zeqgrit::test::render (dot);
    dot.mouseEnter (mouseEventAt (dot, { 12.0f, 12.0f }));
    EXPECT_TRUE (dot.hover);
    const auto hovered = zeqgrit::test::render (dot);
    // Hovering lights more of the dot's area than the normal state.
    EXPECT_GT (zeqgrit::test::litAmount (hovered, dot.getLocalBounds()), zeqgrit::test::litAmount (normal, dot.getLocalBounds()));
    dot.mouseExit (mouseEventAt (dot, { 40.0f, 40.0f }));
    EXPECT_FALSE (dot.hover);

    // The title and description are what assistive tools read, and the help text matches the
    // description.
    EXPECT_EQ (dot.getTitle(), "Help");
    EXPECT_EQ (dot.getDescription(), "What every control does");
    EXPECT_EQ (dot.getHelpText(), "What every control does");
}

TEST (InfoDot, DrawsALetterIInARing)
{
    InfoDot dot;
    dot.setBounds (0, 0, 24, 24);
    // Rendered at scale 4, so at() multiplies component coordinates by 4 to find the image pixel.
    const auto image = zeqgrit::test::render (dot, 4.0f);
    const auto gold = juce::Colour (Palette::gold);
    const auto at = [&] (float x, float y) { return zeqgrit::test::pixelAt (image, (int) (x * 4.0f), (int) (y * 4.0f)); };

    // Dot (11, 7, 2, 2), stem (11, 10.4, 2, 7.2), ring through (2, 12); gaps between them.
    EXPECT_EQ (at (12.0f, 8.0f), gold);
    EXPECT_EQ (at (12.0f, 14.0f), gold);
    EXPECT_EQ (at (12.0f, 17.0f), gold);
    // y 9.7 falls in the gap between the dot's bottom at 9 and the stem's top at 10.4.
    EXPECT_EQ (at (12.0f, 9.7f).getAlpha(), 0);
    // y 18.5 lies below the stem's end at 17.6.
    EXPECT_EQ (at (12.0f, 18.5f).getAlpha(), 0);
    // y 4 lies between the ring and the dot, and (0.5, 0.5) lies outside the ring.
    EXPECT_EQ (at (12.0f, 4.0f).getAlpha(), 0);
    EXPECT_GT (at (2.1f, 12.0f).getAlpha(), 0);
    EXPECT_EQ (at (0.5f, 0.5f).getAlpha(), 0);
}
