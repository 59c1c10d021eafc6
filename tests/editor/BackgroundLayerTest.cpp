#include "ComponentTestSupport.h"
#include "PanelFixture.h"

#include "editor/ImageRoutines.h"
#include "editor/Palette.h"
#include "editor/PedalAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace zeqgrit::pedal;
using zeqgrit::test::PanelFixture;
using zeqgrit::test::pointsOf;

namespace
{
using BackgroundLayer = PanelFixture;


bool hasPoint (const std::vector<juce::Point<float>>& points, juce::Point<float> wanted)
{
    return std::any_of (points.begin(), points.end(), [wanted] (juce::Point<float> p) { return p.getDistanceFrom (wanted) < 0.001f; });
}

juce::Image transparentImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true);
}

int alphaAt (const juce::Image& image, int x, int y)
{
    return zeqgrit::test::pixelAt (image, x, y).getAlpha();
}
} // namespace

TEST (NotchedFrame, CutsTheCornersAndPutsATabOnEachSide)
{
    juce::Path path;
    makeNotchedFramePath (path, { 0.0f, 0.0f, 100.0f, 60.0f }, 9.0f, 5.0f);
    const auto points = pointsOf (path);

    EXPECT_EQ (points.size(), 14u);
    EXPECT_EQ (path.getBounds(), juce::Rectangle<float> (-5.0f, 0.0f, 110.0f, 60.0f));
    EXPECT_TRUE (hasPoint (points, { 105.0f, 30.0f }));
    EXPECT_TRUE (hasPoint (points, { -5.0f, 30.0f }));
    EXPECT_TRUE (hasPoint (points, { 9.0f, 0.0f }));
    EXPECT_TRUE (hasPoint (points, { 100.0f, 51.0f }));

    makeNotchedFramePath (path, { 0.0f, 0.0f, 100.0f, 60.0f }, 9.0f, 0.0f);
    EXPECT_EQ (pointsOf (path).size(), 8u);
    EXPECT_EQ (path.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 60.0f));

    // Too narrow (4 cuts wider than the area) or too low (3 cuts): nothing at all.
    makeNotchedFramePath (path, { 0.0f, 0.0f, 100.0f, 60.0f }, 26.0f, 5.0f);
    EXPECT_TRUE (path.isEmpty());
    makeNotchedFramePath (path, { 0.0f, 0.0f, 100.0f, 60.0f }, 21.0f, 5.0f);
    EXPECT_TRUE (path.isEmpty());

    // Exactly 4 cuts wide and 3 high still gets its shape.
    makeNotchedFramePath (path, { 0.0f, 0.0f, 40.0f, 30.0f }, 10.0f, 0.0f);
    EXPECT_FALSE (path.isEmpty());
}

TEST (FallbackSky, GeneratorIsAnXorshiftScaledIntoTheUnitInterval)
{
    uint32_t state = 0x9e3779b9u;
    EXPECT_FLOAT_EQ (nextRandomUnit (state), 0.31659353f);
    EXPECT_EQ (state, 0x510c4619u);
    EXPECT_FLOAT_EQ (nextRandomUnit (state), 0.87570697f);
    EXPECT_FLOAT_EQ (nextRandomUnit (state), 0.48330015f);

    float lowest = 1.0f, highest = 0.0f;

    for (int i = 0; i < 100000; ++i)
    {
        const float u = nextRandomUnit (state);
        lowest = juce::jmin (lowest, u);
        highest = juce::jmax (highest, u);
    }

    EXPECT_GE (lowest, 0.0f);
    EXPECT_LT (highest, 1.0f);
    EXPECT_GT (highest - lowest, 0.999f);
}

TEST_F (BackgroundLayer, FallbackSkyIsTheSameOnEveryRenderOfASize)
{
    auto first = transparentImage (1288, 796);
    auto second = transparentImage (1288, 796);
    {
        juce::Graphics g (first);
        panel->paintFallbackPlate (g, 1288, 796);
    }
    {
        juce::Graphics g (second);
        panel->paintFallbackPlate (g, 1288, 796);
    }

    EXPECT_TRUE (zeqgrit::test::sameImages (first, second));

    // Stars crowd toward the sides and thin out toward the centre line.
    const double left = zeqgrit::test::litAmount (first, { 0, 0, 200, 796 });
    const double centre = zeqgrit::test::litAmount (first, { 544, 0, 200, 796 });
    EXPECT_GT (left, 4.0 * centre);
    EXPECT_GT (centre, 0.0);
}

TEST_F (BackgroundLayer, WithoutAGalaxyPlateTheLayerPaintsTheFallbackSky)
{
    PedalAssets noPlate;   // every image null
    panel->assets = &noPlate;
    panel->renderBackgroundLayer();
    const auto first = panel->backgroundLayer.createCopy();
    panel->renderBackgroundLayer();
    EXPECT_TRUE (zeqgrit::test::sameImages (first, panel->backgroundLayer));

    panel->assets = &getMainDisplayAssets();
    ASSERT_TRUE (panel->assets->galaxyPlate.isValid());
    panel->renderBackgroundLayer();
    EXPECT_FALSE (zeqgrit::test::sameImages (first, panel->backgroundLayer));
}

TEST_F (BackgroundLayer, LayerIsTheFaceTimesTheRenderScale)
{
    struct Case
    {
        float asked;
        int width, height;
    };

    const Case cases[] = {
        { 1.0f, 1288, 796 }, { 0.5f, 644, 398 }, { 0.2f, 644, 398 }, { 2.0f, 2576, 1592 }, { 1.25f, 1610, 995 },
    };

    for (const auto& c : cases)
    {
        panel->setRenderScale (c.asked);
        EXPECT_EQ (panel->backgroundLayer.getWidth(), c.width) << c.asked;
        EXPECT_EQ (panel->backgroundLayer.getHeight(), c.height) << c.asked;
    }
}

TEST_F (BackgroundLayer, EngravingScalesWithALargerLayerButNotBelowTheDesignSize)
{
    struct Case
    {
        int width, height;
        int engravingX;   // where the outer engraving's left side runs, in layer pixels
    };

    const Case cases[] = { { 1288, 796, 12 }, { 2576, 1592, 24 }, { 644, 398, 12 } };

    for (const auto& c : cases)
    {
        auto image = transparentImage (c.width, c.height);
        {
            juce::Graphics g (image);
            panel->paintFrame (g, c.width, c.height);
        }

        const int y = c.height / 4;   // clear of the side tab
        EXPECT_GT (alphaAt (image, c.engravingX, y), 120) << c.width;

        const auto colour = zeqgrit::test::pixelAt (image, c.engravingX, y);
        EXPECT_GT (colour.getRed(), colour.getBlue() + 80) << c.width;   // gold, not white

        if (c.engravingX != 12)
        {
            EXPECT_LT (alphaAt (image, 12, y), 10) << "the 1x line is gone at " << c.width;
        }
    }
}

TEST_F (BackgroundLayer, InactiveRowsGoBronzeWithoutARender)
{
    const auto top = juce::Rectangle<int> (300, 458, 600, 1);   // the triode frame's top edge, 458.8 high
    const auto label = panel->valveLabel.path.getBounds().getSmallestIntegerContainer();
    const auto layer = panel->backgroundLayer.getPixelData();

    const auto bright = zeqgrit::test::render (*panel);
    ASSERT_TRUE (panel->triodeActive);

    processor.analysisSnapshot.valveModeIndex = 0;
    panel->tick();
    ASSERT_FALSE (panel->triodeActive);

    const auto dim = zeqgrit::test::render (*panel);
    EXPECT_EQ (panel->backgroundLayer.getPixelData(), layer);
    EXPECT_GT (zeqgrit::test::litAmount (bright, top), 1.15 * zeqgrit::test::litAmount (dim, top));

    const auto gold = juce::Colour (Palette::brightGold);
    const auto bronze = juce::Colour (Palette::bronze);
    EXPECT_GT (zeqgrit::test::countPixelsNear (bright, label, gold, 40), 10);
    EXPECT_EQ (zeqgrit::test::countPixelsNear (dim, label, gold, 40), 0);
    EXPECT_GT (zeqgrit::test::countPixelsNear (dim, label, bronze, 30), 10);

    // The chord row is off from the start: bronze too, until the chord switch goes on.
    const auto chordTop = juce::Rectangle<int> (400, 568, 500, 1);
    const double chordOff = zeqgrit::test::litAmount (dim, chordTop);
    set ("chordMode", 1.0f);
    panel->tick();
    EXPECT_GT (zeqgrit::test::litAmount (zeqgrit::test::render (*panel), chordTop), 1.15 * chordOff);
}

TEST_F (BackgroundLayer, SheenOverhangsTheFaceAndFollowsTheParallaxOffset)
{
    // A sweep exactly the size of the sheen's area with a white square at (8, 20): with the
    // offset (6, -6) the area is (-8, -20, 1316, 824) and the square lands on the face's corner.
    PedalAssets sweepOnly;
    sweepOnly.sweep = transparentImage (1316, 824);
    sweepOnly.sweep.clear ({ 8, 20, 10, 10 }, juce::Colours::white);

    panel->assets = &sweepOnly;
    panel->backgroundLayer = {};

    panel->parallaxOffset = { 6.0f, -6.0f };
    const auto shifted = zeqgrit::test::render (*panel);
    panel->parallaxOffset = {};
    const auto centred = zeqgrit::test::render (*panel);

    const auto ink = juce::Colour (Palette::ink);
    EXPECT_GT (zeqgrit::test::pixelAt (shifted, 2, 2).getRed(), ink.getRed() + 5);   // 4 % of white over ink
    EXPECT_EQ (zeqgrit::test::pixelAt (shifted, 12, 12), ink);
    EXPECT_EQ (zeqgrit::test::pixelAt (centred, 2, 2), ink);
    EXPECT_GT (zeqgrit::test::pixelAt (centred, 2, 8).getRed(), ink.getRed() + 5);    // the square at (-6, 6)
}

namespace
{
using zeqgrit::test::largestDifference;
} // namespace

TEST_F (BackgroundLayer, ARepaintFromTheCachesLooksLikeTheFaceDrawnAfresh)
{
    // The face and every control keep their drawing between repaints. Whatever changed since
    // (the rows' states, a knob, the sheen, the display) must show as a panel drawing itself for
    // the first time shows it.
    for (const float scale : { 1.0f, 2.0f })
    {
        // Cached as it is now, drawn from the 1x set at this density (a host's scale factor on
        // an ordinary display)...
        panel->setDisplay (&getPedalAssets (1.0f), scale);
        ticks (3);
        zeqgrit::test::render (*panel, scale);

        processor.analysisSnapshot.valveModeIndex = scale > 1.0f ? 1 : 0;
        set ("chordMode", scale > 1.0f ? 0.0f : 1.0f);
        set ("drive", scale > 1.0f ? 3.0f : 17.0f);
        set ("bandTilt", 0.4f);
        ticks (90);   // the switches' animations settle

        // ...then moved to a display of this scale.
        panel->setDisplay (&getPedalAssets (scale), scale);
        panel->parallaxOffset = { 2.3f, -1.7f };
        const auto cached = zeqgrit::test::render (*panel, scale);

        PedalPanel fresh (processor);
        fresh.setBounds (panel->getBounds());
        fresh.setDisplay (&getPedalAssets (scale), scale);

        for (int i = 0; i < 90; ++i)
            fresh.tick();

        fresh.parallaxOffset = panel->parallaxOffset;
        EXPECT_EQ (fresh.triodeActive, panel->triodeActive);
        EXPECT_EQ (fresh.chordActive, panel->chordActive);
        EXPECT_LE (largestDifference (cached, zeqgrit::test::render (fresh, scale)), 2) << scale;
    }
}

TEST_F (BackgroundLayer, SheenLooksTheSameWhereverItLandsBetweenDevicePixels)
{
    // The sheen alone over ink. Drawn from its copy scaled to the device pixels, strip by strip,
    // it must look like the sweep stretched straight over its area, at any density and at any
    // fraction of a pixel of parallax: no strip may slip against its neighbours.
    PedalAssets sweepOnly;
    sweepOnly.sweep = getMainDisplayAssets().sweep;
    ASSERT_TRUE (sweepOnly.sweep.isValid());
    panel->assets = &sweepOnly;
    panel->backgroundLayer = {};

    for (auto* path : { &panel->stripFrame, &panel->stripInnerFrame, &panel->flowPath, &panel->subtitle.path,
                        &panel->valveLabel.path, &panel->chordLabel.path })
        path->clear();

    for (size_t i = 0; i < panel->rowFrames.size(); ++i)
    {
        panel->rowFrames[i].clear();
        panel->rowInnerFrames[i].clear();
    }

    struct Case
    {
        float scale;
        juce::Point<float> offset;
    };

    const Case cases[] = {
        { 1.0f, { 0.0f, 0.0f } }, { 1.0f, { 2.5f, -1.37f } }, { 2.0f, { -3.3f, 0.45f } },
        { 1.37f, { 4.21f, 5.5f } }, { 0.776f, { -0.5f, 2.75f } },
    };

    for (const auto& c : cases)
    {
        panel->parallaxOffset = c.offset;
        const auto size = juce::Rectangle<float> (1288.0f, 796.0f) * c.scale;
        juce::Image drawn (juce::Image::ARGB, juce::roundToInt (size.getWidth()), juce::roundToInt (size.getHeight()), true);
        {
            juce::Graphics g (drawn);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            panel->paint (g);   // the face alone, without its controls
        }

        juce::Image expected (juce::Image::ARGB, drawn.getWidth(), drawn.getHeight(), true);
        {
            juce::Graphics g (expected);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            g.fillAll (juce::Colour (Palette::ink));
            drawImageInRect (g, sweepOnly.sweep, panel->faceBounds.expanded (14.0f).translated (c.offset.x, c.offset.y), 0.04f);
        }

        EXPECT_LE (largestDifference (drawn, expected), 2) << c.scale << " " << c.offset.toString();
    }
}
