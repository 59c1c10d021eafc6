/*
 * Tests the embedded asset table, the two pedal image sets chosen by display scale, and the image
 * routines that grade, luminance-match, crop and draw those images. Each test checks a library
 * call against an expectation rebuilt here, either from the raw files or from small synthetic
 * images made with filledImage and setPixel. samePixels compares the results pixel by pixel.
 * keyHash recomputes the multiply-by-31 string hash, so the tests can show that the 40 keys hash
 * apart and that lookup compares only that hash. The asset-set tests take the shared sets for
 * scales 1 and 2 and compare them with graded, cropped or mirrored raw loads.
 */
#include "editor/ImageRoutines.h"
#include "editor/PedalAssets.h"
#include "resources/EmbeddedAssets.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <set>

using namespace zeqgrit;
using namespace zeqgrit::pedal;

namespace
{
// Holds both the images and fonts subfolders named in resourceTable, resolved from the build's
// source directory.
juce::File resourcesFolder()
{
    return juce::File (ZEQGRIT_SOURCE_DIR).getChildFile ("resources");
}

// Wraps modulo 2^32: each step is h = h * 31 + byte. For example, "ab" gives 97 * 31 + 98 = 3105.
// The cast through signed char makes bytes above 127 count as negative values, sign-extended
// before the unsigned add.
juce::uint32 keyHash (const char* key)
{
    juce::uint32 h = 0;

    for (const char* p = key; *p != 0; ++p)
        h = h * 31u + (juce::uint32) (juce::int32) (signed char) *p;

    return h;
}

// Sets every pixel, alpha included, so a colour with alpha 0 gives a fully transparent image, as
// the opacity and bounds tests need.
juce::Image filledImage (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            data.setPixelColour (x, y, colour);

    return image;
}

// Builds its own write-only BitmapData on each call, which suits touching a few pixels, not
// filling whole images.
void setPixel (juce::Image& image, int x, int y, juce::Colour colour)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    data.setPixelColour (x, y, colour);
}

// Reads one pixel through a fresh read-only BitmapData.
juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return data.getPixelColour (x, y);
}

// Compares every step-th pixel of two images of the same size; returns the first mismatch.
::testing::AssertionResult samePixels (const juce::Image& a, const juce::Image& b, int step = 1)
{
    // The sizes are checked first, so the loops below never read outside the smaller image.
    if (a.getBounds() != b.getBounds())
        return ::testing::AssertionFailure() << "sizes differ: " << a.getBounds().toString()
                                             << " vs " << b.getBounds().toString();

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    // With step 3 only pixels whose x and y are both multiples of 3 are compared, about one in
    // nine. This keeps the large enclosure, halo and plate comparisons short.
    for (int y = 0; y < a.getHeight(); y += step)
        for (int x = 0; x < a.getWidth(); x += step)
            if (da.getPixelColour (x, y) != db.getPixelColour (x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << "): " << da.getPixelColour (x, y).toString()
                       << " vs " << db.getPixelColour (x, y).toString();

    return ::testing::AssertionSuccess();
}

// Pairs an embedded key with the path under resources whose bytes it must hold.
struct KeyFile
{
    const char* key;
    const char* file;
};

// The resource table as the editor and its fonts look it up.
const KeyFile resourceTable[] = {
    { "asset_button_loop_png", "images/asset_button_loop.png" },
    { "asset_button_play_png", "images/asset_button_play.png" },
    { "asset_eye_png", "images/asset_eye.png" },
    { "asset_footswitch_png", "images/asset_footswitch.png" },
    { "asset_knob_L_png", "images/asset_knob_L.png" },
    { "asset_knob_S_png", "images/asset_knob_S.png" },
    { "galaxy_plate_png", "images/galaxy_plate.png" },
    { "eye_halo_1x_png", "images/eye_halo_1x.png" },
    { "eye_halo_2x_png", "images/eye_halo_2x.png" },
    { "eye_pupil_glow_1x_png", "images/eye_pupil_glow_1x.png" },
    { "eye_pupil_glow_2x_png", "images/eye_pupil_glow_2x.png" },
    { "frame_corner_1x_png", "images/frame_corner_1x.png" },
    { "frame_corner_2x_png", "images/frame_corner_2x.png" },
    { "frame_finial_1x_png", "images/frame_finial_1x.png" },
    { "frame_finial_2x_png", "images/frame_finial_2x.png" },
    { "bat_left_1x_png", "images/bat_left_1x.png" },
    { "bat_left_2x_png", "images/bat_left_2x.png" },
    { "bat_right_1x_png", "images/bat_right_1x.png" },
    { "bat_right_2x_png", "images/bat_right_2x.png" },
    { "enclosure_1x_png", "images/enclosure_1x.png" },
    { "enclosure_2x_png", "images/enclosure_2x.png" },
    { "led_gold_1x_png", "images/led_gold_1x.png" },
    { "led_gold_2x_png", "images/led_gold_2x.png" },
    { "led_green_1x_png", "images/led_green_1x.png" },
    { "led_green_2x_png", "images/led_green_2x.png" },
    { "led_off_1x_png", "images/led_off_1x.png" },
    { "led_off_2x_png", "images/led_off_2x.png" },
    { "zeq_mark_1x_png", "images/zeq_mark_1x.png" },
    { "zeq_mark_2x_png", "images/zeq_mark_2x.png" },
    { "rocker_2_1x_png", "images/rocker_2_1x.png" },
    { "rocker_2_2x_png", "images/rocker_2_2x.png" },
    { "rocker_3_1x_png", "images/rocker_3_1x.png" },
    { "rocker_3_2x_png", "images/rocker_3_2x.png" },
    { "sweep_1x_png", "images/sweep_1x.png" },
    { "sweep_2x_png", "images/sweep_2x.png" },
    { "well_1x_png", "images/well_1x.png" },
    { "well_2x_png", "images/well_2x.png" },
    { "CinzelRegular_ttf", "fonts/Cinzel-Regular.ttf" },
    { "JetBrainsMonoBold_ttf", "fonts/JetBrainsMono-Bold.ttf" },
    { "JetBrainsMonoRegular_ttf", "fonts/JetBrainsMono-Regular.ttf" },
};
} // namespace

//==============================================================================
// The embedded resource table

TEST (EmbeddedAssets, AKeyWithItsSuffixFindsTheFilesBytes)
{
    // The lookup reports the length of the data through size.
    int size = 0;
    const char* data = findEmbeddedAsset ("enclosure_1x_png", size);
    juce::MemoryBlock file;
    ASSERT_TRUE (resourcesFolder().getChildFile ("images/enclosure_1x.png").loadFileAsData (file));

    ASSERT_NE (data, nullptr);
    // The embedded length must equal the file's length exactly, and the bytes are then compared in
    // full.
    ASSERT_EQ ((size_t) size, file.getSize());
    EXPECT_EQ (std::memcmp (data, file.getData(), file.getSize()), 0);
}

TEST (EmbeddedAssets, AKeyWithoutSuffixAnEmptyKeyAndANullKeyFindNothing)
{
    // The keys are a missing suffix, an empty key, a null key and an unknown scale. Each must give
    // nullptr.
    for (const char* key : { "enclosure_1x", "", static_cast<const char*> (nullptr), "enclosure_3x_png" })
    {
        // Starts at 123, so the check below proves that a failed lookup writes 0 rather than
        // leaving size alone.
        int size = 123;
        EXPECT_EQ (findEmbeddedAsset (key, size), nullptr) << (key != nullptr ? key : "(null)");
        EXPECT_EQ (size, 0);
    }
}

TEST (EmbeddedAssets, FortyEntriesWithDistinctHashesEachHoldItsFile)
{
    // 40 is the 37 images plus the 3 fonts listed in resourceTable.
    ASSERT_EQ (getNumEmbeddedAssets(), 40);
    // Index 40 is one past the end. It and -1 must both give nullptr.
    EXPECT_EQ (getEmbeddedAssetKey (40), nullptr);
    EXPECT_EQ (getEmbeddedAssetKey (-1), nullptr);

    std::set<juce::String> keys;
    std::set<juce::uint32> hashes;

    for (int i = 0; i < getNumEmbeddedAssets(); ++i)
    {
        keys.insert (getEmbeddedAssetKey (i));
        hashes.insert (keyHash (getEmbeddedAssetKey (i)));
    }

    // Forty distinct hashes mean no two keys collide, which matters because lookup matches by hash
    // alone, as the next test shows.
    EXPECT_EQ (hashes.size(), 40u);

    for (const auto& entry : resourceTable)
    {
        SCOPED_TRACE (entry.key);
        // resourceTable holds 40 distinct keys, and each must appear in a set of at most 40. So
        // the embedded keys are exactly the table's keys.
        EXPECT_EQ (keys.count (entry.key), 1u);

        int size = 0;
        const char* data = findEmbeddedAsset (entry.key, size);
        juce::MemoryBlock file;
        ASSERT_TRUE (resourcesFolder().getChildFile (entry.file).loadFileAsData (file));
        ASSERT_NE (data, nullptr);
        ASSERT_EQ ((size_t) size, file.getSize());
        EXPECT_EQ (std::memcmp (data, file.getData(), file.getSize()), 0);
    }
}

TEST (EmbeddedAssets, OnlyTheHashOfTheKeyIsCompared)
{
    // "_p" and "`Q" add the same amount to the hash (95 * 31 + 112 == 96 * 31 + 81).
    const char* twin = "enclosure_1x`Qng";
    // The premise is asserted first. If the two strings stopped colliding, the comparison below
    // would prove nothing.
    ASSERT_EQ (keyHash (twin), keyHash ("enclosure_1x_png"));

    int sizeA = 0, sizeB = 0;
    // A key that differs in text but not in hash returns the same pointer, so the stored key text
    // is never compared.
    EXPECT_EQ (findEmbeddedAsset (twin, sizeA), findEmbeddedAsset ("enclosure_1x_png", sizeB));
    EXPECT_EQ (sizeA, sizeB);
}

// loadAssetImage appends "_png". loadScaledAssetImage appends "_1x_png" or "_2x_png". So "led_off"
// exists only scaled, and "asset_eye" exists only unscaled.
TEST (EmbeddedAssets, LoadersAddTheirSuffixes)
{
    EXPECT_EQ (loadAssetImage ("asset_knob_L").getBounds(), juce::Rectangle<int> (159, 159));
    EXPECT_EQ (loadScaledAssetImage ("led_off", false).getWidth(), 80);
    EXPECT_EQ (loadScaledAssetImage ("led_off", true).getWidth(), 160);
    EXPECT_FALSE (loadAssetImage ("led_off").isValid());
    EXPECT_FALSE (loadAssetImage ("").isValid());
    EXPECT_FALSE (loadScaledAssetImage ("asset_eye", false).isValid());
}

//==============================================================================
// The two image sets

TEST (PedalAssetSets, ScalesFromOneAndAHalfGetTheHighDensitySet)
{
    // The threshold is 1.5 inclusive: 1.49 gets the low set and 1.5 the high one.
    const auto& low = getPedalAssets (1.49f);
    const auto& high = getPedalAssets (1.5f);

    EXPECT_NE (&low, &high);
    EXPECT_FALSE (low.use2x);
    EXPECT_TRUE (high.use2x);

    // Zero and negative scales fall to the low-density set rather than failing.
    for (float scale : { 0.0f, -2.0f, 1.0f, 1.4999f })
        EXPECT_EQ (&getPedalAssets (scale), &low) << scale;

    for (float scale : { 2.0f, 3.0f, 1.5f })
        EXPECT_EQ (&getPedalAssets (scale), &high) << scale;

    // The main display's scale depends on the machine, so only membership in one of the two sets
    // is checked.
    const auto& main = getMainDisplayAssets();
    EXPECT_TRUE (&main == &low || &main == &high);
}

TEST (PedalAssetSets, EveryImageIsLoadedAtItsSize)
{
    // Uses a pointer to member, so one row checks the same image in both sets.
    struct Expected
    {
        const char* name;
        juce::Image PedalAssets::*member;
        int w1, h1, w2, h2;
    };

    // Images without 1x/2x files keep one size at both densities. knobMedium, at 106 pixels, has
    // no file of its own.
    const Expected table[] = {
        { "enclosure", &PedalAssets::enclosure, 1288, 796, 2576, 1592 },
        { "sweep", &PedalAssets::sweep, 256, 256, 512, 512 },
        { "knobLarge", &PedalAssets::knobLarge, 159, 159, 159, 159 },
        { "knobMedium", &PedalAssets::knobMedium, 106, 106, 106, 106 },
        { "knobSmall", &PedalAssets::knobSmall, 71, 71, 71, 71 },
        { "footswitch", &PedalAssets::footswitch, 117, 117, 117, 117 },
        { "buttonPlay", &PedalAssets::buttonPlay, 73, 73, 73, 73 },
        { "buttonLoop", &PedalAssets::buttonLoop, 73, 73, 73, 73 },
        { "galaxyPlate", &PedalAssets::galaxyPlate, 2560, 1582, 2560, 1582 },
        { "batLeft", &PedalAssets::batLeft, 112, 46, 224, 93 },
        { "batRight", &PedalAssets::batRight, 112, 46, 224, 93 },
        { "rocker2", &PedalAssets::rocker2, 88, 130, 176, 260 },
        { "rocker3", &PedalAssets::rocker3, 88, 130, 176, 260 },
        { "ledOff", &PedalAssets::ledOff, 80, 80, 160, 160 },
        { "ledGreen", &PedalAssets::ledGreen, 80, 80, 160, 160 },
        { "ledGold", &PedalAssets::ledGold, 80, 80, 160, 160 },
        { "well", &PedalAssets::well, 128, 128, 256, 256 },
        { "brandMark", &PedalAssets::brandMark, 160, 251, 320, 503 },
        { "eyeHalo", &PedalAssets::eyeHalo, 1000, 1000, 2000, 2000 },
    };

    const auto& low = getPedalAssets (1.0f);
    const auto& high = getPedalAssets (2.0f);

    for (const auto& e : table)
    {
        SCOPED_TRACE (e.name);
        EXPECT_EQ ((low.*e.member).getBounds(), juce::Rectangle<int> (e.w1, e.h1));
        EXPECT_EQ ((high.*e.member).getBounds(), juce::Rectangle<int> (e.w2, e.h2));
    }

    EXPECT_TRUE (low.eye.isValid());
    EXPECT_TRUE (high.eyePupilGlow.isValid());

    // Size class 0 gives the large knob and 1 the medium. Any other value, including negative
    // ones, gives the small knob.
    EXPECT_EQ (&low.knobImage (0), &low.knobLarge);
    EXPECT_EQ (&low.knobImage (1), &low.knobMedium);

    for (int sizeClass : { 2, 3, -1 })
        EXPECT_EQ (&low.knobImage (sizeClass), &low.knobSmall);
}

TEST (PedalAssetSets, EyeAndGlowAreCroppedToTheEyesVisiblePart)
{
    const auto rawEye = loadAssetImage ("asset_eye");
    // The crop is the box of pixels with alpha above ten.
    const auto crop = opaqueBounds (rawEye);
    // The raw eye must have transparent margins. Otherwise the crop equals the raw image and the
    // checks below cannot tell cropped from uncropped.
    ASSERT_LT (crop.getWidth(), rawEye.getWidth());
    ASSERT_LT (crop.getHeight(), rawEye.getHeight());

    const auto& low = getPedalAssets (1.0f);
    const auto& high = getPedalAssets (2.0f);

    // Both densities share the one eye file, so both use the same crop.
    EXPECT_TRUE (samePixels (low.eye, rawEye.getClippedImage (crop)));
    EXPECT_TRUE (samePixels (high.eye, rawEye.getClippedImage (crop)));

    const auto rawGlow1 = loadScaledAssetImage ("eye_pupil_glow", false);
    const auto rawGlow2 = loadScaledAssetImage ("eye_pupil_glow", true);
    // The 2x glow is twice the eye's size, so the crop doubles. For example, (10, 12, 290, 220)
    // becomes (20, 24, 580, 440).
    const juce::Rectangle<int> crop2 (crop.getX() * 2, crop.getY() * 2, crop.getWidth() * 2, crop.getHeight() * 2);

    EXPECT_TRUE (samePixels (low.eyePupilGlow, rawGlow1.getClippedImage (crop)));
    EXPECT_TRUE (samePixels (high.eyePupilGlow, rawGlow2.getClippedImage (crop2)));
}

TEST (PedalAssetSets, HardwareImagesAreGradedAndTheRestKeepTheirColours)
{
    const auto& low = getPedalAssets (1.0f);

    // Grades the freshly loaded image in place and returns it, matching how the sets prepare
    // hardware art.
    auto graded = [] (juce::Image image)
    {
        warmGradeImage (image);
        return image;
    };

    // The knob, footswitch, gold LED and halo must equal their graded raw files. The halo is
    // checked on a step of 3 because of its 1000-pixel size.
    EXPECT_TRUE (samePixels (low.knobLarge, graded (loadAssetImage ("asset_knob_L"))));
    EXPECT_TRUE (samePixels (low.footswitch, graded (loadAssetImage ("asset_footswitch"))));
    EXPECT_TRUE (samePixels (low.ledGold, graded (loadScaledAssetImage ("led_gold", false))));
    EXPECT_TRUE (samePixels (low.eyeHalo, graded (loadScaledAssetImage ("eye_halo", false)), 3));

    // The green LED, the rocker and the enclosure must equal the raw files unchanged.
    EXPECT_TRUE (samePixels (low.ledGreen, loadScaledAssetImage ("led_green", false)));
    EXPECT_TRUE (samePixels (low.rocker3, loadScaledAssetImage ("rocker_3", false)));
    EXPECT_TRUE (samePixels (low.enclosure, loadScaledAssetImage ("enclosure", false), 3));

    // The medium knob is made from the graded large one's source, then graded itself.
    const auto medium = graded (loadAssetImage ("asset_knob_L").rescaled (106, 106, juce::Graphics::highResamplingQuality));
    // The large knob's source is rescaled to 106 pixels and then graded. Grading before rescaling
    // would give different pixels.
    EXPECT_TRUE (samePixels (low.knobMedium, medium));
}

TEST (PedalAssetSets, ThePlateIsMirroredVerticallyAndMatchedToTheEnclosure)
{
    const auto raw = loadAssetImage ("galaxy_plate");

    for (float scale : { 1.0f, 2.0f })
    {
        const auto& set = getPedalAssets (scale);
        // Row y of the expected image takes row h - 1 - y of the raw one. For example, with h =
        // 1582, row 0 comes from row 1581.
        const int h = raw.getHeight();
        const int target = medianImageLuminance (set.enclosure);
        ASSERT_GT (target, 0);

        juce::Image expected (juce::Image::ARGB, raw.getWidth(), h, true);
        {
            const juce::Image::BitmapData from (raw, juce::Image::BitmapData::readOnly);
            juce::Image::BitmapData to (expected, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < raw.getWidth(); ++x)
                    to.setPixelColour (x, y, from.getPixelColour (x, h - 1 - y));
        }
        // The match target is the median of the enclosure in that same set, so each density is
        // checked against its own enclosure.
        matchImageLuminance (expected, target);

        // A step of 5 keeps the 2560 x 1582 comparison short.
        EXPECT_TRUE (samePixels (set.galaxyPlate, expected, 5)) << scale;
    }
}

TEST (PedalAssetSets, APlateWithoutAnEnclosureToMatchKeepsItsColours)
{
    // A grey 4 x 8 plate with one coloured pixel at (1, 0). After the vertical mirror that pixel
    // sits at (1, 7).
    auto plate = filledImage (4, 8, juce::Colour (60, 60, 60));
    setPixel (plate, 1, 0, juce::Colour (200, 100, 50));

    const juce::Image noEnclosure;
    const auto transparentEnclosure = filledImage (16, 16, juce::Colour (0x00000000));
    const auto darkEnclosure = filledImage (16, 16, juce::Colour (30, 30, 30));

    // A null enclosure and a fully transparent one both leave no counted pixels to match, so the
    // plate is only mirrored.
    for (const auto* enclosure : { &noEnclosure, &transparentEnclosure })
    {
        const auto prepared = prepareGalaxyPlate (plate, *enclosure);
        EXPECT_EQ (pixelAt (prepared, 0, 0), juce::Colour (60, 60, 60));
        EXPECT_EQ (pixelAt (prepared, 1, 7), juce::Colour (200, 100, 50));
    }

    // The plate's median is 60 and the enclosure's is 30, giving a gain of 0.5, so (200, 100, 50)
    // becomes (100, 50, 25).
    const auto matched = prepareGalaxyPlate (plate, darkEnclosure);
    EXPECT_EQ (pixelAt (matched, 0, 0), juce::Colour (30, 30, 30));
    EXPECT_EQ (pixelAt (matched, 1, 7), juce::Colour (100, 50, 25));

    // A null plate gives a null result rather than a blank image.
    EXPECT_FALSE (prepareGalaxyPlate ({}, darkEnclosure).isValid());
}

//==============================================================================
// Image routines

TEST (WarmGrade, WarmsWarmPixelsAndLimitsSaturation)
{
    struct Case
    {
        juce::Colour in, out;
    };

    // Grey, white, cool and black pixels pass through unchanged. The warm pixel gains red and
    // loses blue. Saturated blue gets red and green lifted to 82.
    const Case cases[] = {
        { juce::Colour (200, 150, 100), juce::Colour (220, 164, 70) },
        { juce::Colour (128, 128, 128), juce::Colour (128, 128, 128) },
        { juce::Colour (255, 255, 255), juce::Colour (255, 255, 255) },
        { juce::Colour (100, 150, 200), juce::Colour (100, 150, 200) },
        { juce::Colour (0, 0, 255), juce::Colour (82, 82, 255) },
        { juce::Colour (0, 0, 0), juce::Colour (0, 0, 0) },
    };

    for (const auto& c : cases)
    {
        auto image = filledImage (2, 2, c.in);
        warmGradeImage (image);
        EXPECT_EQ (pixelAt (image, 1, 1).toString(), c.out.toString()) << c.in.toString();
    }

    // A null image is accepted and stays null.
    juce::Image none;
    warmGradeImage (none);
    EXPECT_FALSE (none.isValid());
}

TEST (WarmGrade, GradeChannelScalesWithWarmthAndStaysInRange)
{
    // The cases fit value * (1 + first * (third - 1)), clamped to 0..255. For example, 100 * (1 +
    // 0.5 * -0.36) = 82.
    EXPECT_FLOAT_EQ (gradeChannel (1.0f, 200.0f, 1.1f), 220.0f);
    EXPECT_FLOAT_EQ (gradeChannel (0.0f, 200.0f, 1.1f), 200.0f);
    EXPECT_FLOAT_EQ (gradeChannel (0.5f, 100.0f, 0.64f), 82.0f);
    EXPECT_FLOAT_EQ (gradeChannel (1.0f, 250.0f, 1.1f), 255.0f);
    EXPECT_FLOAT_EQ (gradeChannel (1.0f, -5.0f, 1.1f), 0.0f);
}

TEST (LuminanceMatch, MedianSamplesEveryFourthPixelWithEnoughAlpha)
{
    // Sampled pixels (every fourth row and column) are dark, the rest bright.
    auto image = filledImage (8, 8, juce::Colour (200, 200, 200));

    // Only (0,0), (4,0), (0,4) and (4,4) are darkened. A median of 50 shows that only these
    // sampled pixels were read, since the other 60 pixels are 200.
    for (int y = 0; y < 8; y += 4)
        for (int x = 0; x < 8; x += 4)
            setPixel (image, x, y, juce::Colour (50, 50, 50));

    EXPECT_EQ (medianImageLuminance (image), 50);

    // Alpha 199 is just below the 200 needed to count, so no pixel counts and the result is 0.
    const auto seeThrough = filledImage (8, 8, juce::Colour::fromRGBA (200, 200, 200, 199));
    EXPECT_EQ (medianImageLuminance (seeThrough), 0);
    EXPECT_EQ (medianImageLuminance ({}), 0);

    // Luminance weights: pure green 255 counts 182, pure red 54.
    EXPECT_EQ (medianImageLuminance (filledImage (4, 4, juce::Colour (0, 255, 0))), 182);
    EXPECT_EQ (medianImageLuminance (filledImage (4, 4, juce::Colour (255, 0, 0))), 54);
}

TEST (LuminanceMatch, ScalesColoursByTheRatioOfTheMedians)
{
    auto image = filledImage (8, 8, juce::Colour (100, 100, 100));
    setPixel (image, 1, 1, juce::Colour::fromRGBA (10, 20, 255, 255));

    // The median 100 against a target of 150 gives a gain of 1.5. The odd pixel (10, 20, 255)
    // scales to (15, 30) while its blue clamps at 255.
    EXPECT_FLOAT_EQ (matchImageLuminance (image, 150), 1.5f);
    EXPECT_EQ (pixelAt (image, 0, 0), juce::Colour (150, 150, 150));
    EXPECT_EQ (pixelAt (image, 1, 1), juce::Colour (15, 30, 255));
}

TEST (LuminanceMatch, LeavesTheImageAloneWithinOnePercentOrWithoutCountedPixels)
{
    auto nearTarget = filledImage (8, 8, juce::Colour (200, 200, 200));
    // 199 is within one percent of 200, so the gain returned is 1 and no pixel changes.
    EXPECT_FLOAT_EQ (matchImageLuminance (nearTarget, 199), 1.0f);
    EXPECT_EQ (pixelAt (nearTarget, 3, 3), juce::Colour (200, 200, 200));

    auto seeThrough = filledImage (8, 8, juce::Colour::fromRGBA (120, 120, 120, 150));
    const auto before = pixelAt (seeThrough, 3, 3);
    // Alpha 150 leaves no counted pixels. The return value is 0 and the image is untouched.
    EXPECT_FLOAT_EQ (matchImageLuminance (seeThrough, 60), 0.0f);
    EXPECT_EQ (pixelAt (seeThrough, 3, 3), before);

    juce::Image none;
    EXPECT_FLOAT_EQ (matchImageLuminance (none, 60), 0.0f);
}

TEST (OpaqueBounds, CountsOnlyAlphaAboveTen)
{
    auto transparent = filledImage (20, 20, juce::Colour (0x00000000));
    // An image with nothing above the threshold gives its full bounds, not an empty rectangle.
    EXPECT_EQ (opaqueBounds (transparent), juce::Rectangle<int> (0, 0, 20, 20));

    auto one = transparent.createCopy();
    setPixel (one, 5, 7, juce::Colour::fromRGBA (255, 255, 255, 11));
    // Alpha 11 counts, and the bounds shrink to that single pixel.
    EXPECT_EQ (opaqueBounds (one), juce::Rectangle<int> (5, 7, 1, 1));

    auto faint = transparent.createCopy();
    setPixel (faint, 5, 7, juce::Colour::fromRGBA (255, 255, 255, 10));
    // Alpha 10 does not count, so the result falls back to the full bounds.
    EXPECT_EQ (opaqueBounds (faint), juce::Rectangle<int> (0, 0, 20, 20));

    auto two = one.createCopy();
    setPixel (two, 12, 15, juce::Colour (0, 0, 0));
    // Pixels at (5, 7) and (12, 15) span 12 - 5 + 1 = 8 columns and 15 - 7 + 1 = 9 rows.
    EXPECT_EQ (opaqueBounds (two), juce::Rectangle<int> (5, 7, 8, 9));

    // Only a null image gives an empty result.
    EXPECT_TRUE (opaqueBounds ({}).isEmpty());
}

TEST (ImageDrawing, FittedBoundsKeepTheAspectRatioCentred)
{
    const auto wide = filledImage (200, 100, juce::Colours::white);
    const auto tall = filledImage (100, 200, juce::Colours::white);

    // The 200 x 100 image fits at half scale to 100 x 50, centred at y 25. The 100 x 200 image
    // fits to 50 x 100, at x 10 + 25 = 35.
    EXPECT_EQ (fittedImageBounds (wide, { 0.0f, 0.0f, 100.0f, 100.0f }), juce::Rectangle<float> (0.0f, 25.0f, 100.0f, 50.0f));
    EXPECT_EQ (fittedImageBounds (tall, { 10.0f, 10.0f, 100.0f, 100.0f }), juce::Rectangle<float> (35.0f, 10.0f, 50.0f, 100.0f));
    // A null image or a zero-width area gives an empty rectangle.
    EXPECT_TRUE (fittedImageBounds ({}, { 0.0f, 0.0f, 100.0f, 100.0f }).isEmpty());
    EXPECT_TRUE (fittedImageBounds (wide, { 0.0f, 0.0f, 0.0f, 100.0f }).isEmpty());
}

TEST (ImageDrawing, OpacityThresholdLimitAndReset)
{
    const auto white = filledImage (10, 10, juce::Colours::white);
    const juce::Rectangle<float> area (0.0f, 0.0f, 10.0f, 10.0f);

    auto drawnAlpha = [&] (float opacity)
    {
        juce::Image target (juce::Image::ARGB, 10, 10, true);
        juce::Graphics g (target);
        drawImageInRect (g, white, area, opacity);
        return pixelAt (target, 5, 5).getAlpha();
    };

    // Opacities of 0.004 and below, including negative ones, draw nothing. An opacity of 3 clamps
    // to full alpha.
    EXPECT_EQ (drawnAlpha (0.004f), 0);
    EXPECT_EQ (drawnAlpha (0.0f), 0);
    EXPECT_EQ (drawnAlpha (-1.0f), 0);
    EXPECT_EQ (drawnAlpha (3.0f), 255);
    EXPECT_NEAR (drawnAlpha (0.5f), 128, 2);

    // After a translucent draw the context is opaque again.
    juce::Image target (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (target);
        drawImageInRect (g, white, area, 0.3f);
        drawImageRotated (g, white, area, 1.0f, 0.3f);
        drawImageFitted (g, white, area, 0.3f);
        g.drawImageAt (white, 0, 0);
    }
    // A plain drawImageAt after the three translucent helpers gives alpha 255, so each helper
    // restores full opacity on the context.
    EXPECT_EQ (pixelAt (target, 5, 5).getAlpha(), 255);

    // Null images and empty areas draw nothing.
    juce::Image untouched (juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g (untouched);
        drawImageInRect (g, {}, area, 1.0f);
        drawImageInRect (g, white, { 0.0f, 0.0f, 0.0f, 10.0f }, 1.0f);
        drawImageFitted (g, white, { 0.0f, 0.0f, 10.0f, -1.0f }, 1.0f);
        drawImageRotated (g, white, area, 0.5f, 0.004f);
    }
    // opaqueBounds returns the full bounds when nothing is above alpha 10. Together with the
    // centre alpha of 0, this shows that none of the four calls drew.
    EXPECT_EQ (opaqueBounds (untouched), untouched.getBounds());
    EXPECT_EQ (pixelAt (untouched, 5, 5).getAlpha(), 0);
}

TEST (ImageDrawing, RotationTurnsClockwiseAboutTheAreasCentre)
{
    // A marker at twelve o'clock, as the knob images are drawn.
    auto knob = filledImage (20, 20, juce::Colour (0x00000000));
    // A red marker fills columns 8 to 11 and rows 0 to 5 of the 20-pixel image, at the top centre.
    for (int y = 0; y < 6; ++y)
        for (int x = 8; x < 12; ++x)
            setPixel (knob, x, y, juce::Colours::red);

    juce::Image target (juce::Image::ARGB, 60, 40, true);
    {
        juce::Graphics g (target);
        // A wider area: the image is fitted to 40 x 40 around the centre (30, 20).
        drawImageRotated (g, knob, { 0.0f, 0.0f, 60.0f, 40.0f }, juce::MathConstants<float>::halfPi, 1.0f);
    }

    // The 40-pixel square spans x 10 to 50. The marker, doubled in size, reaches 12 pixels in from
    // the right edge after a quarter turn, so (46, 20) lies inside it.
    EXPECT_GT (pixelAt (target, 46, 20).getAlpha(), 200);  // now at three o'clock
    EXPECT_EQ (pixelAt (target, 30, 4).getAlpha(), 0);      // no longer at twelve
    // Nine o'clock stays empty, which rules out a counter-clockwise turn.
    EXPECT_EQ (pixelAt (target, 14, 20).getAlpha(), 0);
    EXPECT_EQ (pixelAt (target, 52, 20).getAlpha(), 0);     // scaled to the 40-pixel square
}
