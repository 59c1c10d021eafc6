// Checks on the generated artwork itself: the rules that the editor's drawing code relies on.

#include "editor/ImageRoutines.h"
#include "editor/PedalAssets.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zeqgrit::pedal;

namespace
{
// Resolves the committed images from the build's source directory, so the tests read the files in
// the source tree whatever the working directory.
juce::File imagesFolder()
{
    return juce::File (ZEQGRIT_SOURCE_DIR).getChildFile ("resources/images");
}

// Builds a fresh read-only BitmapData on every call. This is simple, but costs one construction
// per pixel in the whole-image loops below.
juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return data.getPixelColour (x, y);
}

// Holds the expected pixel size of one file, checked against both its PNG header and its decoded
// bounds.
struct ImageSpec
{
    const char* file;
    int w, h;
};

// Lists all 37 images. The count check below is a separate literal, so adding or removing a file
// means changing both.
const ImageSpec allImages[] = {
    { "asset_button_loop.png", 73, 73 },    { "asset_button_play.png", 73, 73 },
    { "asset_eye.png", 470, 370 },          { "asset_footswitch.png", 117, 117 },
    { "asset_knob_L.png", 159, 159 },       { "asset_knob_S.png", 71, 71 },
    { "galaxy_plate.png", 2560, 1582 },     { "eye_halo_1x.png", 1000, 1000 },
    { "eye_halo_2x.png", 2000, 2000 },      { "eye_pupil_glow_1x.png", 470, 370 },
    { "eye_pupil_glow_2x.png", 940, 740 },  { "frame_corner_1x.png", 64, 64 },
    { "frame_corner_2x.png", 128, 128 },    { "frame_finial_1x.png", 32, 32 },
    { "frame_finial_2x.png", 64, 64 },      { "bat_left_1x.png", 112, 46 },
    { "bat_left_2x.png", 224, 93 },         { "bat_right_1x.png", 112, 46 },
    { "bat_right_2x.png", 224, 93 },        { "enclosure_1x.png", 1288, 796 },
    { "enclosure_2x.png", 2576, 1592 },     { "led_gold_1x.png", 80, 80 },
    { "led_gold_2x.png", 160, 160 },        { "led_green_1x.png", 80, 80 },
    { "led_green_2x.png", 160, 160 },       { "led_off_1x.png", 80, 80 },
    { "led_off_2x.png", 160, 160 },         { "zeq_mark_1x.png", 160, 251 },
    { "zeq_mark_2x.png", 320, 503 },        { "rocker_2_1x.png", 88, 130 },
    { "rocker_2_2x.png", 176, 260 },        { "rocker_3_1x.png", 88, 130 },
    { "rocker_3_2x.png", 176, 260 },        { "sweep_1x.png", 256, 256 },
    { "sweep_2x.png", 512, 512 },           { "well_1x.png", 128, 128 },
    { "well_2x.png", 256, 256 },
};

// Reads four bytes as a big-endian unsigned integer, the byte order of PNG header fields. For
// example, 00 00 00 49 gives 73.
juce::uint32 bigEndian32 (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
}

// The columns holding pixels with alpha of 200 or more.
juce::Range<int> solidSpan (const juce::Image& image)
{
    // Starting at width and -1 means that an image with no solid pixel never updates either end.
    int first = image.getWidth(), last = -1;

    // Every row is scanned, but only the leftmost and rightmost qualifying columns are kept.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixelAt (image, x, y).getAlpha() >= 200)
                first = juce::jmin (first, x), last = juce::jmax (last, x);

    // The end is exclusive. Solid columns 7 to 100 give the range [7, 101).
    return { first, last + 1 };
}

// Requires alpha of exactly 0 on the outermost rows and columns, so even alpha 1 on the edge
// fails.
bool borderIsTransparent (const juce::Image& image)
{
    const int w = image.getWidth(), h = image.getHeight();

    for (int x = 0; x < w; ++x)
        if (pixelAt (image, x, 0).getAlpha() != 0 || pixelAt (image, x, h - 1).getAlpha() != 0)
            return false;

    for (int y = 0; y < h; ++y)
        if (pixelAt (image, 0, y).getAlpha() != 0 || pixelAt (image, w - 1, y).getAlpha() != 0)
            return false;

    return true;
}
} // namespace

// The PNG files must be 8-bit RGBA at their listed sizes.
TEST (Artwork, AllImagesAreEightBitRgbaPngsOfTheirSizes)
{
    // A stray or missing PNG in the folder fails here even when every listed file passes.
    EXPECT_EQ (imagesFolder().getNumberOfChildFiles (juce::File::findFiles, "*.png"), 37);

    for (const auto& spec : allImages)
    {
        SCOPED_TRACE (spec.file);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (imagesFolder().getChildFile (spec.file).loadFileAsData (bytes));
        // 33 bytes is the 8-byte signature plus the whole IHDR chunk: a 4-byte length, a 4-byte
        // type, 13 data bytes and a 4-byte CRC. The reads below stop at byte 25.
        ASSERT_GT (bytes.getSize(), 33u);
        const auto* p = static_cast<const juce::uint8*> (bytes.getData());

        // Checks the standard 8-byte PNG signature.
        EXPECT_EQ (std::memcmp (p, "\x89PNG\r\n\x1a\n", 8), 0);
        // IHDR must be the first chunk. Its type field follows the 8-byte signature and the 4-byte
        // length, at offset 12.
        EXPECT_EQ (std::memcmp (p + 12, "IHDR", 4), 0);
        // Width and height are the first two IHDR fields, at offsets 16 and 20.
        EXPECT_EQ (bigEndian32 (p + 16), (juce::uint32) spec.w);
        EXPECT_EQ (bigEndian32 (p + 20), (juce::uint32) spec.h);
        EXPECT_EQ (p[24], 8);  // bit depth
        EXPECT_EQ (p[25], 6);  // colour type: RGBA

        // Decoding confirms that the header belongs to a loadable image of the same size.
        const auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (spec.w, spec.h));
    }
}

// The knobs must have transparent corners, a pointer at twelve o'clock and a centred disc.
TEST (Artwork, KnobsPointToTwelveAndAreCentredDiscs)
{
    for (const char* key : { "asset_knob_L", "asset_knob_S" })
    {
        SCOPED_TRACE (key);
        const auto knob = loadAssetImage (key);
        const int n = knob.getWidth();

        // A disc inscribed in its square leaves all four corners empty.
        for (auto corner : { juce::Point<int> (0, 0), { n - 1, 0 }, { 0, n - 1 }, { n - 1, n - 1 } })
            EXPECT_EQ (pixelAt (knob, corner.x, corner.y).getAlpha(), 0);

        // The cream pointer is above the centre, not below it.
        const auto above = pixelAt (knob, n / 2, (int) std::lround (0.2 * n));
        // Both samples lie on the vertical centre line. For the 159-pixel knob they fall at rows
        // lround(31.8) = 32 and lround(127.2) = 127.
        const auto below = pixelAt (knob, n / 2, (int) std::lround (0.8 * n));
        EXPECT_GT (above.getBrightness(), 0.8f) << above.toString();
        EXPECT_LT (below.getBrightness(), 0.6f) << below.toString();

        // The disc's box is taken from pixels with alpha above ten.
        const auto disc = opaqueBounds (knob);
        // The opposite margins may differ by at most one pixel. For example, x = 2 with a right
        // edge of 157 in a 159-pixel image gives margins of 2 and 2.
        EXPECT_LE (std::abs (disc.getX() - (n - disc.getRight())), 1);
        EXPECT_LE (std::abs (disc.getY() - (n - disc.getBottom())), 1);
        // For the large knob the disc must be at least (int) 151.05 = 151 pixels wide.
        EXPECT_GE (disc.getWidth(), (int) (0.95 * n));
    }
}

TEST (Artwork, HaloAndSweepFadeToNothingAtTheirBorders)
{
    for (bool use2x : { false, true })
    {
        const auto halo = loadScaledAssetImage ("eye_halo", use2x);
        const auto sweep = loadScaledAssetImage ("sweep", use2x);
        const auto green = loadScaledAssetImage ("led_green", use2x);

        // Every border pixel of the halo, the sweep and the lit green LED must be fully
        // transparent.
        EXPECT_TRUE (borderIsTransparent (halo)) << use2x;
        EXPECT_TRUE (borderIsTransparent (sweep)) << use2x;
        EXPECT_TRUE (borderIsTransparent (green)) << use2x;

        // The sweep's band reaches nearly full strength on its diagonal.
        const int c = sweep.getWidth() / 2;
        // The centre pixel (c, c) lies on the sweep's diagonal.
        EXPECT_GE (pixelAt (sweep, c, c).getAlpha(), 230);
        // The halo is near opaque at its centre, not just faint all over.
        EXPECT_GE (pixelAt (halo, halo.getWidth() / 2, halo.getHeight() / 2).getAlpha(), 200);
    }
}

TEST (Artwork, PupilGlowLiesInsideTheEyesCrop)
{
    const auto eye = loadAssetImage ("asset_eye");
    // The eye's crop is the box of pixels with alpha above ten.
    const auto crop = opaqueBounds (eye);

    // A margin all round: the crop is the art, not the canvas.
    EXPECT_GE (crop.getX(), 4);
    // Each side keeps at least four transparent pixels between the art and the canvas edge.
    EXPECT_GE (crop.getY(), 4);
    EXPECT_LE (crop.getRight(), eye.getWidth() - 4);
    EXPECT_LE (crop.getBottom(), eye.getHeight() - 4);
    // Roughly the 292 x 218 box's shape, so the eye fills it.
    EXPECT_NEAR ((double) crop.getWidth() / crop.getHeight(), 1.33, 0.12);

    // k is the density. The glow is k times the eye's size, so the crop is scaled by k before
    // testing.
    for (int k : { 1, 2 })
    {
        const auto glow = loadScaledAssetImage ("eye_pupil_glow", k == 2);
        ASSERT_EQ (glow.getWidth(), eye.getWidth() * k);
        const juce::Rectangle<int> scaled (crop.getX() * k, crop.getY() * k, crop.getWidth() * k, crop.getHeight() * k);
        const juce::Image::BitmapData data (glow, juce::Image::BitmapData::readOnly);
        int lit = 0;

        for (int y = 0; y < data.height; ++y)
        {
            for (int x = 0; x < data.width; ++x)
            {
                // Any nonzero alpha counts, so even a faint glow pixel outside the crop fails the
                // test.
                if (data.getPixelColour (x, y).getAlpha() == 0)
                    continue;

                ++lit;
                // Because every lit pixel lies inside the crop, cropping the glow to the eye's
                // crop loses none of it.
                ASSERT_TRUE (scaled.contains (x, y)) << "glow at (" << x << ", " << y << "), k " << k;
            }
        }

        // More than 100 lit pixels are required, so an empty glow cannot pass vacuously.
        EXPECT_GT (lit, 100);
    }
}

TEST (Artwork, PlateSkyIsAsBrightAsTheEnclosure)
{
    // Unmatched (no enclosure to match), only mirrored as the editor loads it.
    const auto plate = prepareGalaxyPlate (loadAssetImage ("galaxy_plate"), {});
    // Median luminance of the mirrored but unmatched plate, the value that matching would scale
    // from.
    const int plateMedian = medianImageLuminance (plate);
    // The gain below divides by this median.
    ASSERT_GT (plateMedian, 0);

    for (bool use2x : { false, true })
    {
        // Each density's enclosure is checked, since the editor matches the plate to the set it
        // uses.
        const int target = medianImageLuminance (loadScaledAssetImage ("enclosure", use2x));
        const double gain = (double) target / plateMedian;
        // A gain within 0.9 to 1.1 means luminance matching moves the plate by at most about ten
        // percent.
        EXPECT_GE (gain, 0.9) << use2x;
        EXPECT_LE (gain, 1.1) << use2x;
        // The enclosure's median must stay between 15 and 24 on the 0 to 255 scale.
        EXPECT_GE (target, 15);
        EXPECT_LE (target, 24);
    }
}

TEST (Artwork, BatHalvesDifferOnlyWhereTheLeverIs)
{
    for (bool use2x : { false, true })
    {
        SCOPED_TRACE (use2x);
        const auto left = loadScaledAssetImage ("bat_left", use2x);
        const auto right = loadScaledAssetImage ("bat_right", use2x);
        ASSERT_EQ (left.getBounds(), right.getBounds());

        // Uses doubles for the fractional band and pivot geometry below.
        const double w = left.getWidth(), h = left.getHeight();
        const double cx = w / 2.0, cy = h / 2.0;
        int differing = 0, sharedOpaque = 0;

        for (int y = 0; y < left.getHeight(); ++y)
        {
            for (int x = 0; x < left.getWidth(); ++x)
            {
                // Tests pixel centres, so the band edges do not depend on which way a boundary
                // rounds.
                const double px = x + 0.5, py = y + 0.5;
                // The lever's band, less the pivot ball at the centre, which both share.
                const bool inLeverBand = std::abs (py - cy) <= 0.25 * h
                                         && std::hypot (px - cx, py - cy) >= 0.03 * w;
                const auto a = pixelAt (left, x, y), b = pixelAt (right, x, y);

                // In the 112 x 46 image the band is the rows within 11.5 of centre. The pivot left
                // out of it has a radius of 3.36 pixels.
                if (a != b)
                {
                    ++differing;
                    ASSERT_TRUE (inLeverBand) << "(" << x << ", " << y << ")";
                }
                else if (! inLeverBand && a.getAlpha() == 255)
                {
                    ++sharedOpaque;
                }
            }
        }

        // At 1x this means more than (int) 257.6 = 257 of the 5152 pixels, so the levers really
        // differ.
        EXPECT_GT (differing, (int) (0.05 * w * h));
        // At 1x this means more than 154 shared opaque pixels.
        EXPECT_GT (sharedOpaque, (int) (0.03 * w * h));  // the nut and washer above and below it

        // Each lever (solid metal, not its soft shadow) ends about 6 % of the width from its
        // own edge.
        EXPECT_NEAR (solidSpan (left).getStart(), 0.06 * w, 0.02 * w);
        EXPECT_NEAR (w - solidSpan (right).getEnd(), 0.06 * w, 0.02 * w);
    }
}

TEST (Artwork, LedBezelIsTheSameOffAndLit)
{
    for (bool use2x : { false, true })
    {
        SCOPED_TRACE (use2x);
        const auto off = loadScaledAssetImage ("led_off", use2x);
        const int n = off.getWidth();

        for (const char* lit : { "led_green", "led_gold" })
        {
            const auto on = loadScaledAssetImage (lit, use2x);
            int compared = 0;

            for (int y = 0; y < n; ++y)
            {
                for (int x = 0; x < n; ++x)
                {
                    // r is the distance from the centre as a fraction of the width.
                    const double r = std::hypot (x + 0.5 - n / 2.0, y + 0.5 - n / 2.0) / n;

                    // Keeps only the bezel ring. At 80 pixels that is radii from 20.96 to 24.64
                    // pixels.
                    if (r < 0.262 || r > 0.308)
                        continue;

                    ++compared;
                    // Colours must match exactly, alpha included. Any difference in the ring fails
                    // at once.
                    ASSERT_EQ (pixelAt (off, x, y), pixelAt (on, x, y)) << lit << " (" << x << ", " << y << ")";
                }
            }

            // More than 100 compared pixels guards against the ring missing the image.
            EXPECT_GT (compared, 100);
        }

        // The lens glows only when lit.
        const auto green = loadScaledAssetImage ("led_green", use2x);
        // The lit lens's green channel must exceed 200 at the centre, while the unlit LED's stays
        // under 80.
        EXPECT_GT (pixelAt (green, n / 2, n / 2).getGreen(), 200);
        EXPECT_LT (pixelAt (off, n / 2, n / 2).getGreen(), 80);
    }
}
