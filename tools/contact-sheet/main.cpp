// Draws a contact sheet of the pedal's images: both sets as the editor loads them (graded,
// mirrored, cropped), each labelled with its key and size on a mid-grey and a dark background,
// with a rough assembly of the face at the top to judge the pieces together.

#include "tools/common/ToolSupport.h"
#include "editor/ImageRoutines.h"
#include "editor/PedalAssets.h"
#include "resources/EmbeddedAssets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

using namespace zeqgrit::pedal;

namespace
{
// Wide enough for three tiles side by side.
constexpr int sheetWidth = 2400;
constexpr int boxWidth = 340, boxHeight = 250;  // each background swatch
constexpr int labelHeight = 40, gap = 16;
// Caps how far a small image is enlarged, so a tiny image is not blown up past three times its
// size.
constexpr float maxUpscale = 3.0f;

// midGrey and dark are the two swatch backgrounds; paper is the sheet behind them; ink is the
// label colour.
const juce::Colour midGrey (0xff808080), dark (0xff111111), paper (0xff262626), ink (0xffe8e2d0);

// The typeface is loaded from the embedded font once, on the first call. If that font asset is not
// found, a plain font of the requested height is returned instead.
juce::Font monoFont (float height)
{
    static const auto typeface = []
    {
        int size = 0;
        const char* data = zeqgrit::findEmbeddedAsset ("JetBrainsMonoRegular_ttf", size);
        return data != nullptr ? juce::Typeface::createSystemTypefaceFor (data, (size_t) size)
                               : juce::Typeface::Ptr();
    }();

    if (typeface == nullptr)
        return juce::Font (height);

    return juce::Font (typeface).withHeight (height);
}

// image points into the PedalAssets it came from, so that set must outlive the entry.
struct Entry
{
    juce::String set, member, key;
    const juce::Image* image;
};

// Each set yields 21 entries. The key is label text only: members that differ per set get the
// "_1x_png" or "_2x_png" suffix, while the rest carry one name for both sets.
std::vector<Entry> entriesOf (const PedalAssets& a)
{
    const juce::String set = a.use2x ? "2x" : "1x";
    const juce::String s = a.use2x ? "_2x_png" : "_1x_png";

    return {
        { set, "enclosure", "enclosure" + s, &a.enclosure },
        { set, "galaxyPlate", "galaxy_plate_png (mirrored, matched)", &a.galaxyPlate },
        { set, "sweep", "sweep" + s, &a.sweep },
        { set, "knobLarge", "asset_knob_L_png", &a.knobLarge },
        { set, "knobMedium", "from asset_knob_L_png", &a.knobMedium },
        { set, "knobSmall", "asset_knob_S_png", &a.knobSmall },
        { set, "footswitch", "asset_footswitch_png", &a.footswitch },
        { set, "buttonPlay", "asset_button_play_png", &a.buttonPlay },
        { set, "buttonLoop", "asset_button_loop_png", &a.buttonLoop },
        { set, "batLeft", "bat_left" + s, &a.batLeft },
        { set, "batRight", "bat_right" + s, &a.batRight },
        { set, "rocker2", "rocker_2" + s, &a.rocker2 },
        { set, "rocker3", "rocker_3" + s, &a.rocker3 },
        { set, "ledOff", "led_off" + s, &a.ledOff },
        { set, "ledGreen", "led_green" + s, &a.ledGreen },
        { set, "ledGold", "led_gold" + s, &a.ledGold },
        { set, "well", "well" + s, &a.well },
        { set, "brandMark", "zeq_mark" + s, &a.brandMark },
        { set, "eye", "asset_eye_png (cropped)", &a.eye },
        { set, "eyePupilGlow", "eye_pupil_glow" + s + " (cropped)", &a.eyePupilGlow },
        { set, "eyeHalo", "eye_halo" + s, &a.eyeHalo },
    };
}

// Shows the image twice, on mid-grey and on dark, so both edges and transparency can be judged.
void drawTile (juce::Graphics& g, const Entry& e, juce::Point<int> origin)
{
    for (int i = 0; i < 2; ++i)
    {
        // The second box starts boxWidth + 4 = 344 pixels to the right of the first.
        const juce::Rectangle<float> box ((float) origin.x + (float) i * (boxWidth + 4), (float) origin.y,
                                          (float) boxWidth, (float) boxHeight);
        g.setColour (i == 0 ? midGrey : dark);
        g.fillRect (box);

        // An invalid image leaves the swatches empty, and the label reads "missing" instead of a
        // size.
        if (e.image->isValid())
        {
            // Fits within 6 pixels of padding, capped at maxUpscale. A 100 x 50 image gives min
            // (3, 3.28, 4.76) = 3, so it is drawn 300 x 150; a 1288-wide image gives 328 / 1288 ≈
            // 0.25.
            const float s = juce::jmin (maxUpscale, (box.getWidth() - 12.0f) / (float) e.image->getWidth(),
                                        (box.getHeight() - 12.0f) / (float) e.image->getHeight());
            const auto area = juce::Rectangle<float> ((float) e.image->getWidth() * s, (float) e.image->getHeight() * s)
                                  .withCentre (box.getCentre());
            drawImageInRect (g, *e.image, area, 1.0f);
        }
    }

    const auto size = e.image->isValid() ? juce::String (e.image->getWidth()) + " x " + juce::String (e.image->getHeight())
                                         : juce::String ("missing");
    g.setColour (ink);
    g.setFont (monoFont (15.0f));
    g.drawText (e.set + "  " + e.member + "  " + size, origin.x, origin.y + boxHeight + 2, 2 * boxWidth + 4, 18,
                juce::Justification::centredLeft);
    g.setColour (ink.withAlpha (0.65f));
    g.setFont (monoFont (13.0f));
    g.drawText (e.key, origin.x, origin.y + boxHeight + 20, 2 * boxWidth + 4, 16, juce::Justification::centredLeft);
}

// A rough assembly of the face at the design size: enclosure, plate, sweep, eye, mark and
// hardware at about their places, with none of the editor's vector drawing.
juce::Image assemble (const PedalAssets& a)
{
    // Built at 1288 x 796, the same size main reserves for the preview.
    juce::Image face (juce::Image::ARGB, 1288, 796, true);
    juce::Graphics g (face);
    const juce::Rectangle<float> bounds (0.0f, 0.0f, 1288.0f, 796.0f);

    g.fillAll (juce::Colour (0xff111111));
    drawImageInRect (g, a.enclosure, bounds, 1.0f);
    drawImageInRect (g, a.galaxyPlate, bounds, 1.0f);
    // The sweep is stretched 14 pixels past each edge: 1288 + 28 = 1316 wide and 796 + 28 = 824
    // tall.
    drawImageInRect (g, a.sweep, { -14.0f, -14.0f, 1316.0f, 824.0f }, 0.04f);

    const juce::Rectangle<float> eyeBox (498.0f, 18.0f, 292.0f, 218.0f);
    const auto eyeArea = fittedImageBounds (a.eye, eyeBox);
    // The halo is the golden ratio times the eye's fitted size, capped at 2 pixels short of half
    // the box. A 200-wide eye gives min (144, 161.8) = 144, so the halo is 288 wide.
    const float hx = juce::jmin (eyeBox.getWidth() / 2 - 2, eyeArea.getWidth() * 1.618034f / 2);
    const float hy = juce::jmin (eyeBox.getHeight() / 2 - 2, eyeArea.getHeight() * 1.618034f / 2);
    drawImageInRect (g, a.eyeHalo, juce::Rectangle<float> (2 * hx, 2 * hy).withCentre (eyeArea.getCentre()), 0.6f);
    drawImageInRect (g, a.eye, eyeArea, 1.0f);
    drawImageInRect (g, a.eyePupilGlow, eyeArea, 0.5f);
    drawImageFitted (g, a.brandMark, { 560.0f, 238.0f, 13.0f, 22.0f }, 1.0f);

    const float pi = juce::MathConstants<float>::pi;
    // i keeps counting across all three knob loops, so every knob gets its own angle. The sixth
    // large knob turns to 1.25π + 5 × 0.3π = 2.75π, and the first medium knob uses i = 6.
    int i = 0;

    // Each x is the left edge of a 185-wide column; adding 92.5 puts the knob at the column's
    // centre.
    for (float x : { 88.0f, 273.0f, 459.0f, 644.0f, 829.0f, 1015.0f })
        drawImageRotated (g, a.knobLarge, juce::Rectangle<float> (57.0f, 57.0f).withCentre ({ x + 92.5f, 393.0f }),
                          1.25f * pi + (float) (i++) * 0.3f * pi, 1.0f);

    for (float x : { 248.0f, 343.0f, 438.0f, 534.0f, 629.0f, 724.0f, 819.0f, 914.0f, 1010.0f })
        drawImageRotated (g, a.knobMedium, juce::Rectangle<float> (41.0f, 41.0f).withCentre ({ x + 47.5f, 515.0f }),
                          1.25f * pi + (float) (i++) * 0.17f * pi, 1.0f);

    drawImageRotated (g, a.knobSmall, juce::Rectangle<float> (43.0f, 43.0f).withCentre ({ 1152.5f, 515.0f }), 1.9f * pi, 1.0f);

    for (float x : { 396.0f, 547.0f, 698.0f, 849.0f })
        drawImageRotated (g, a.knobSmall, juce::Rectangle<float> (38.0f, 38.0f).withCentre ({ x + 75.5f, 621.0f }),
                          1.25f * pi + (float) (i++) * 0.21f * pi, 1.0f);

    drawImageFitted (g, a.batRight, { 92.0f + 47.0f, 499.0f + 5.0f, 53.0f, 22.0f }, 1.0f);
    drawImageFitted (g, a.rocker3, { 322.0f, 600.0f, 26.0f, 42.0f }, 1.0f);
    drawImageFitted (g, a.buttonPlay, { 258.0f, 605.0f, 47.0f, 47.0f }, 1.0f);
    drawImageFitted (g, a.ledOff, { 275.0f, 585.0f, 13.0f, 13.0f }, 1.0f);
    drawImageFitted (g, a.footswitch, { 620.0f, 720.0f, 48.0f, 48.0f }, 1.0f);
    drawImageFitted (g, a.ledOff, { 637.5f, 700.0f, 13.0f, 13.0f }, 1.0f);
    // Green is drawn over the off LED in the same spot.
    drawImageFitted (g, a.ledGreen, { 637.5f, 700.0f, 13.0f, 13.0f }, 1.0f);
    return face;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto out = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                              : juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                    .getSiblingFile ("contact-sheet.png");

    // References into the asset sets for scales 1 and 2. They must stay alive while the entries
    // point into them.
    const auto& low = getPedalAssets (1.0f);
    const auto& high = getPedalAssets (2.0f);

    std::vector<Entry> entries = entriesOf (low);
    const auto more = entriesOf (high);
    entries.insert (entries.end(), more.begin(), more.end());

    const int tileWidth = 2 * boxWidth + 4, tileHeight = boxHeight + labelHeight;
    // Each tile is 684 wide, so (2400 - 16) / 700 = 3 columns. The 42 entries then fill 14 rows.
    const int columns = (sheetWidth - gap) / (tileWidth + gap);
    const int rows = ((int) entries.size() + columns - 1) / columns;
    // The face is 796 tall; the extra 40 holds its caption, drawn at gap + 800.
    const int previewHeight = 796 + 40;
    // For 14 rows: 16 + 836 + 14 × (290 + 16) = 5136 pixels.
    const int height = gap + previewHeight + rows * (tileHeight + gap);

    // RGB with no alpha, since paper covers the whole sheet.
    juce::Image sheet (juce::Image::RGB, sheetWidth, height, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (paper);

        const auto face = assemble (low);
        // Centres the face: (2400 - 1288) / 2 = 556.
        const int faceX = (sheetWidth - 1288) / 2;
        g.drawImageAt (face, faceX, gap);
        g.setColour (ink);
        g.setFont (monoFont (16.0f));
        g.drawText ("1x set assembled roughly at the design size (no frames, labels or vector drawing)",
                    faceX, gap + 800, 1288, 20, juce::Justification::centredLeft);

        for (size_t i = 0; i < entries.size(); ++i)
        {
            // Tiles are placed row by row, the 1x set first and the 2x set after it.
            const int col = (int) i % columns, row = (int) i / columns;
            drawTile (g, entries[i], { gap + col * (tileWidth + gap), gap + previewHeight + row * (tileHeight + gap) });
        }
    }

    // On failure the path goes to stderr with exit code 1; on success the path is printed.
    if (! zeqgrit::tools::writePng (sheet, out))
    {
        std::cerr << "could not write " << out.getFullPathName() << "\n";
        return 1;
    }

    std::cout << out.getFullPathName() << "\n";
    return 0;
}
