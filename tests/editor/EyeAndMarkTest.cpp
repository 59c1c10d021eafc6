#include "ComponentTestSupport.h"

#include "editor/EyeOfHorus.h"
#include "editor/ImageRoutines.h"
#include "editor/PedalAssets.h"
#include "editor/PedalFonts.h"
#include "editor/ZeqMark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zeqgrit::pedal;
using zeqgrit::AnalysisSnapshot;
using zeqgrit::test::RepaintCounter;

namespace
{
struct EyeFixture : ::testing::Test
{
    AnalysisSnapshot snapshot;
    EyeOfHorus eye { snapshot };

    void publish (float envelope, float mix, float sag)
    {
        snapshot.envelopeLevel = envelope;
        snapshot.smoothedMix = mix;
        snapshot.sagDepth = sag;
    }

    // Two ticks of the panel: one eased step.
    void step()
    {
        eye.update();
        eye.update();
    }
};

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinite = std::numeric_limits<float>::infinity();
} // namespace

TEST_F (EyeFixture, WorksOnEverySecondTickStartingWithTheSecond)
{
    publish (1.0f, 1.0f, 0.0f);
    eye.update();
    EXPECT_EQ (eye.pupilLevel, 0.0f);
    eye.update();
    EXPECT_FLOAT_EQ (eye.pupilLevel, 0.55f);
    eye.update();
    EXPECT_FLOAT_EQ (eye.pupilLevel, 0.55f);
    eye.update();
    EXPECT_FLOAT_EQ (eye.pupilLevel, 0.55f + 0.45f * 0.55f);
}

TEST_F (EyeFixture, TargetFollowsTheEnvelopeTimesTheMixWithNonFiniteValuesNeutralised)
{
    struct Case
    {
        float envelope, mix, sag;
        float target, sagTarget;
    };

    const Case cases[] = {
        { 0.16f, 1.0f, 0.0f, 1.0f, 0.0f },
        { 0.5f, 1.0f, 0.0f, 1.0f, 0.0f },
        { 0.5f, 0.0f, 0.0f, 0.0f, 0.0f },                            // bypassed: dark whatever the level
        { 0.04f, 1.0f, 0.0f, std::pow (0.25f, 0.45f), 0.0f },
        { 0.08f, 0.5f, 0.5f, std::pow (0.5f, 0.45f) * 0.5f, 0.5f },
        { 0.16f, notANumber, 0.0f, 1.0f, 0.0f },                             // a broken mix counts as 1
        { notANumber, 1.0f, notANumber, 0.0f, 0.0f },
        { infinite, 1.0f, -infinite, 0.0f, 0.0f },
        { -1.0f, 3.0f, 7.0f, 0.0f, 1.0f },                            // clamped to 0 .. 1
    };

    for (const auto& c : cases)
    {
        eye.pupilLevel = 0.0f;
        eye.sagLevel = 0.0f;
        publish (c.envelope, c.mix, c.sag);
        step();
        EXPECT_NEAR (eye.pupilLevel, c.target * 0.55f, 1e-6f) << c.envelope << " " << c.mix;
        EXPECT_NEAR (eye.sagLevel, c.sagTarget * 0.14f, 1e-6f) << c.sag;
    }
}

TEST_F (EyeFixture, PupilRisesFastAndFallsSlowly)
{
    eye.pupilLevel = 0.5f;
    publish (0.0f, 1.0f, 0.0f);
    step();
    EXPECT_FLOAT_EQ (eye.pupilLevel, 0.45f);

    publish (0.16f, 1.0f, 0.0f);
    step();
    EXPECT_FLOAT_EQ (eye.pupilLevel, 0.45f + 0.55f * 0.55f);
}

TEST_F (EyeFixture, RepaintsOnlyForAChangeAbove0002)
{
    eye.setBounds (0, 0, 292, 218);
    RepaintCounter window (eye, { 0, 0, 400, 300 });

    // A target of 0.003 moves the pupil by 0.00165.
    publish (0.16f * std::pow (0.003f, 1.0f / 0.45f), 1.0f, 0.0f);
    step();
    EXPECT_GT (eye.pupilLevel, 0.0f);
    EXPECT_EQ (window.take(), 0);

    publish (0.16f, 1.0f, 0.0f);
    step();
    EXPECT_GT (window.take(), 0);

    // The sag alone: 0.14 of 0.01 is too small, of 0.1 is enough.
    eye.pupilLevel = 1.0f;
    publish (0.16f, 1.0f, 0.01f);
    step();
    EXPECT_EQ (window.take(), 0);
    publish (0.16f, 1.0f, 0.1f);
    step();
    EXPECT_GT (window.take(), 0);
}

TEST_F (EyeFixture, EyeIsFittedAndCentredUnderAGoldenHalo)
{
    const auto& image = getMainDisplayAssets().eye;
    ASSERT_TRUE (image.isValid());

    eye.setBounds (0, 0, 292, 218);
    const float k = std::min (218.0f / (float) image.getHeight(), 292.0f / (float) image.getWidth());
    EXPECT_NEAR (eye.eyeArea.getWidth(), k * (float) image.getWidth(), 1e-3f);
    EXPECT_NEAR (eye.eyeArea.getHeight(), k * (float) image.getHeight(), 1e-3f);
    EXPECT_NEAR (eye.eyeArea.getCentreX(), 146.0f, 1e-3f);
    EXPECT_NEAR (eye.eyeArea.getCentreY(), 109.0f, 1e-3f);

    // The halo is the golden ratio times the eye, kept 2 px inside the component.
    EXPECT_NEAR (eye.haloArea.getCentreX(), 146.0f, 1e-3f);
    EXPECT_LE (eye.haloArea.getWidth(), 292.0f - 4.0f + 1e-3f);
    EXPECT_NEAR (eye.haloArea.getHeight(), std::min (214.0f, eye.eyeArea.getHeight() * 1.618034f), 1e-3f);

    struct Case
    {
        int w, h;
        bool halo;
    };

    const Case cases[] = { { 19, 40, false }, { 40, 19, false }, { 19, 19, false }, { 40, 40, true } };

    for (const auto& c : cases)
    {
        eye.setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (! eye.haloArea.isEmpty(), c.halo) << c.w << " x " << c.h;
        EXPECT_FALSE (eye.eyeArea.isEmpty());
    }
}

TEST_F (EyeFixture, ALouderSignalLightsTheEye)
{
    eye.setBounds (0, 0, 292, 218);
    const auto dark = zeqgrit::test::render (eye);

    eye.pupilLevel = 1.0f;
    eye.sagLevel = 0.5f;
    const auto lit = zeqgrit::test::render (eye);

    const auto area = eye.eyeArea.getSmallestIntegerContainer();
    EXPECT_GT (zeqgrit::test::litAmount (lit, area), zeqgrit::test::litAmount (dark, area) * 1.2);

    // The tint lies only where the eye is drawn: its transparent corners stay clear of it.
    const juce::Image::BitmapData eyeImage (getMainDisplayAssets().eye, juce::Image::BitmapData::readOnly);
    EXPECT_EQ (eyeImage.getPixelColour (0, 0).getAlpha(), 0);

    eye.setBounds (0, 0, 0, 0);
    EXPECT_TRUE (eye.eyeArea.isEmpty());
}

TEST_F (EyeFixture, ARepaintFromImagesKeptAtDevicePixelsLooksLikeTheEyeDrawnAfresh)
{
    // Both drawn over an opaque ground, as on the face: in nearly clear pixels the colour
    // channels alone would magnify rounding that cannot be seen.
    const auto onGround = [this] (float scale, auto&& draw)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) eye.getWidth() * scale),
                           juce::roundToInt ((float) eye.getHeight() * scale), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xFF2A3550));
        g.addTransform (juce::AffineTransform::scale (scale));
        draw (g);
        return image;
    };

    // The eye drawn afresh: every layer resampled from its source image on this paint.
    const auto drawnAfresh = [&] (float scale, const PedalAssets& set)
    {
        return onGround (scale, [&] (juce::Graphics& g)
        {
            const float p = eye.pupilLevel, s = eye.sagLevel;
            drawImageInRect (g, set.eyeHalo, eye.haloArea, 0.26f + 0.74f * p);
            drawImageInRect (g, set.eye, eye.eyeArea, 1.0f);

            const float strength = std::min (1.0f, 0.46f * p + 0.04f * s);

            if (strength <= 0.004f)
                return;

            g.saveState();
            g.reduceClipRegion (set.eye, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                             .getTransformToFit (set.eye.getBounds().toFloat(), eye.eyeArea));
            g.setColour (juce::Colour (0xFFFFF0C4).interpolatedWith (juce::Colours::white, 0.04f * s / strength)
                             .withAlpha ((juce::uint8) juce::roundToInt (strength * 255.0f)));
            g.fillRect (eye.eyeArea);
            g.restoreState();

            if (p > 0.01f)
                drawImageInRect (g, set.eyePupilGlow, eye.eyeArea, (0.82f * p + 0.18f) * 0.85f);
        });
    };

    // Another image set whose halo looks nothing like the real one, to show that a new set is
    // not drawn from what was kept of the old set.
    auto otherSet = getMainDisplayAssets();
    otherSet.eyeHalo = juce::Image (juce::Image::ARGB, 640, 480, true);
    otherSet.eyeHalo.clear (otherSet.eyeHalo.getBounds(), juce::Colour (0xFF20C040));

    struct Case
    {
        float scale;
        int w, h;
        const PedalAssets* set;
    };

    // One eye through the cases in turn: each changes its size, its density or its image set
    // from the one before, so an image kept too long shows as one of the wrong size or source.
    const Case cases[] = { { 1.0f, 292, 218, &getMainDisplayAssets() },
                           { 2.0f, 292, 218, &getMainDisplayAssets() },
                           { 2.0f, 201, 151, &getMainDisplayAssets() },
                           { 1.0f, 201, 151, &getMainDisplayAssets() },
                           { 1.5f, 201, 151, &getMainDisplayAssets() },
                           { 1.5f, 201, 151, &otherSet },
                           { 2.0f, 292, 218, &getPedalAssets (2.0f) } };

    for (const auto& c : cases)
    {
        eye.assets = c.set;
        eye.setBounds (0, 0, c.w, c.h);
        ASSERT_FALSE (eye.haloArea.isEmpty());

        // The first level builds the kept images (dark: no tint, no glow), the others are drawn
        // from them.
        for (const float level : { 0.0f, 0.3f, 0.85f })
        {
            eye.pupilLevel = level;
            eye.sagLevel = level == 0.0f ? 0.0f : 0.4f;
            const auto cached = onGround (c.scale, [this] (juce::Graphics& g) { eye.paintEntireComponent (g, true); });
            const auto fresh = drawnAfresh (c.scale, *c.set);
            ASSERT_EQ (cached.getBounds(), fresh.getBounds());
            EXPECT_LE (zeqgrit::test::largestDifference (cached, fresh), 3)
                << c.scale << "x, " << c.w << " x " << c.h << ", level " << level;
        }
    }
}

TEST_F (EyeFixture, EyeAndMarkTakeNoClicksAndNameThemselves)
{
    bool selfClicks = true, childClicks = true;
    eye.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    EXPECT_FALSE (childClicks);
    EXPECT_EQ (eye.getTitle(), "Eye of Horus");

    ZeqMark mark;
    mark.getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    EXPECT_FALSE (childClicks);
    EXPECT_EQ (mark.getTitle(), "Zeq-Grit");
    EXPECT_EQ (mark.getDescription(), "Zeq-Grit, a twin-triode golden-ratio saturator by Korv");
}

TEST (ZeqMark, NameHeightFollowsTheStripBetween9And26)
{
    struct Case
    {
        int height;
        float font;
    };

    const Case cases[] = { { 10, 9.0f }, { 22, 18.04f }, { 40, 26.0f } };

    for (const auto& c : cases)
    {
        ZeqMark mark;
        mark.setBounds (0, 0, 1248, c.height);

        // The name is the spaced outline in the title face of that height, 0.22 of it apart.
        const float f = c.font;
        const auto font = getTitleFont (f);
        float width = -0.22f * f;

        for (auto ch : { "Z", "E", "Q", "-", "G", "R", "I", "T" })
            width += measureLineWidth (font, ch) + 0.22f * f;

        const float groupLeft = (1248.0f - (1.14f * f + width)) / 2.0f;
        TextPath expected;
        makeSpacedTextPath (expected, "ZEQ-GRIT", font, { groupLeft + 1.14f * f, 0.0f, width, (float) c.height }, 0.22f * f,
                            juce::Justification::centredLeft);

        EXPECT_EQ (mark.nameText.text, "ZEQ-GRIT");
        const auto got = mark.nameText.path.getBounds();
        const auto want = expected.path.getBounds();
        EXPECT_NEAR (got.getX(), want.getX(), 1e-3f) << c.height;
        EXPECT_NEAR (got.getRight(), want.getRight(), 1e-3f) << c.height;
        EXPECT_NEAR (got.getHeight(), want.getHeight(), 1e-3f) << c.height;
        EXPECT_LE (mark.imageArea.getRight(), groupLeft + 0.72f * f + 1e-3f);
        EXPECT_GE (mark.imageArea.getX(), groupLeft - 1e-3f);
    }
}

TEST (ZeqMark, TheNameKeepsItsPlaceWithoutTheEmblem)
{
    ZeqMark withImage;
    withImage.setBounds (0, 0, 1248, 22);
    ASSERT_FALSE (withImage.imageArea.isEmpty());

    PedalAssets noEmblem = getMainDisplayAssets();
    noEmblem.brandMark = {};
    ZeqMark without;
    without.assets = &noEmblem;
    without.setBounds (0, 0, 1248, 22);

    EXPECT_TRUE (without.imageArea.isEmpty());
    EXPECT_EQ (without.nameText.path.getBounds(), withImage.nameText.path.getBounds());

    // The group is centred: the emblem's left edge and the name's right edge mirror each other.
    const auto nameRight = withImage.nameText.path.getBounds().getRight();
    EXPECT_NEAR (withImage.imageArea.getX(), 1248.0f - nameRight, 3.0f);

    const auto drawn = zeqgrit::test::render (without);
    EXPECT_EQ (zeqgrit::test::litAmount (drawn, withImage.imageArea.getSmallestIntegerContainer()), 0.0);
    EXPECT_GT (zeqgrit::test::litAmount (zeqgrit::test::render (withImage), withImage.imageArea.getSmallestIntegerContainer()), 5.0);
}
