// The pedal face in two tiers: what changes only with the layout or the display density is
// rendered once into the background layer; paint draws the enclosure, that layer, the sheen and
// the lit frames and labels over it on every repaint.

#include "editor/ImageRoutines.h"
#include "editor/Palette.h"
#include "editor/PedalAssets.h"
#include "editor/PedalPanel.h"

#include <cmath>
#include <vector>

namespace zeqgrit::pedal
{
namespace
{
juce::Colour colour (juce::uint32 argb)
{
    return juce::Colour (argb);
}

// A strength of 0 to 1 as an alpha byte, to the nearest step (halves to even).
juce::uint8 alphaFrom (float strength)
{
    if (strength <= 0.0f)
        return 0;

    if (strength >= 1.0f)
        return 255;

    return (juce::uint8) std::nearbyint (strength * 255.0f);
}

juce::Colour withAlphaByte (juce::uint32 argb, int alpha)
{
    return colour (argb).withAlpha ((juce::uint8) alpha);
}

bool canDraw (juce::Graphics& g, const juce::Path& path)
{
    return ! g.isClipEmpty() && pathHasSegments (path);
}

// Mitred joints, butt ends, no transform.
void strokePlain (juce::Graphics& g, const juce::Path& path, float width)
{
    if (canDraw (g, path))
        g.strokePath (path, juce::PathStrokeType (width));
}

// The image's rows in strips, each cut to the columns where any of its pixels is visible.
std::vector<PedalPanel::ScaledSheen::Strip> visibleStrips (const juce::Image& image)
{
    constexpr int stripRows = 16;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    std::vector<PedalPanel::ScaledSheen::Strip> strips;

    for (int top = 0; top < pixels.height; top += stripRows)
    {
        const int rows = juce::jmin (stripRows, pixels.height - top);
        int left = pixels.width, right = -1;

        for (int y = top; y < top + rows; ++y)
        {
            const auto* row = pixels.getLinePointer (y);

            for (int x = 0; x < pixels.width; ++x)
            {
                if (reinterpret_cast<const juce::PixelARGB*> (row + x * pixels.pixelStride)->getAlpha() != 0)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                }
            }
        }

        if (right >= left)
        {
            const juce::Rectangle<int> area (left, top, right + 1 - left, rows);
            strips.push_back ({ area.getPosition(), image.getClippedImage (area) });
        }
    }

    return strips;
}

// The fallback sky starts from the same seed on every render, so a size always gets the same sky.
constexpr uint32_t fallbackSeed = 0x9e3779b9u;

// Star candidates at a layer scale of 1; more with the square of a larger scale.
constexpr float starsAtUnitScale = 350.0f;
} // namespace

void makeNotchedFramePath (juce::Path& path, juce::Rectangle<float> area, float c, float n)
{
    path.clear();

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (4.0f * c > w || 3.0f * c > h)
        return;

    const float r = x + w, b = y + h, m = y + h / 2.0f;

    path.startNewSubPath (x + c, y);
    path.lineTo (r - c, y);
    path.lineTo (r, y + c);

    if (n > 0.0f)
    {
        path.lineTo (r, m - n);
        path.lineTo (r + n, m);
        path.lineTo (r, m + n);
    }

    path.lineTo (r, b - c);
    path.lineTo (r - c, b);
    path.lineTo (x + c, b);
    path.lineTo (x, b - c);

    if (n > 0.0f)
    {
        path.lineTo (x, m + n);
        path.lineTo (x - n, m);
        path.lineTo (x, m - n);
    }

    path.lineTo (x, y + c);
    path.closeSubPath();
}

float nextRandomUnit (uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (float) (state >> 8) * (1.0f / 16777216.0f);
}

void PedalPanel::renderBackgroundLayer()
{
    const int W = juce::jmax (1, (int) std::lround ((float) getWidth() * renderScale));
    const int H = juce::jmax (1, (int) std::lround ((float) getHeight() * renderScale));
    backgroundLayer = juce::Image (juce::Image::ARGB, W, H, true, juce::NativeImageType());

    juce::Graphics g (backgroundLayer);
    const auto fw = (float) W;
    const auto fh = (float) H;
    const float M = juce::jmax (fw, fh);

    // A soft light from above the eye...
    {
        juce::ColourGradient glow (withAlphaByte (Palette::frameTop, 140), fw / 2.0f, 0.16f * fh,
                                   withAlphaByte (Palette::frameTop, 0), fw / 2.0f, 0.16f * fh + 0.6f * M, true);
        glow.addColour (0.42, withAlphaByte (Palette::frameTop, 61));
        glow.addColour (0.74, withAlphaByte (Palette::frameTop, 18));
        g.setGradientFill (glow);
        g.fillAll();
    }

    // ...and a vignette that darkens the corners.
    {
        juce::ColourGradient vignette (juce::Colours::transparentBlack, fw / 2.0f, fh / 2.0f,
                                       colour (Palette::frameBottom), fw / 2.0f, fh / 2.0f + 0.78f * M, true);
        vignette.addColour (0.68, juce::Colours::transparentBlack);
        vignette.addColour (0.86, withAlphaByte (Palette::frameBottom, 140));
        g.setGradientFill (vignette);
        g.fillAll();
    }

    if (assets != nullptr && assets->galaxyPlate.isValid())
        drawImageInRect (g, assets->galaxyPlate, { 0.0f, 0.0f, fw, fh }, 1.0f);
    else
        paintFallbackPlate (g, W, H);

    paintFrame (g, W, H);

    g.addTransform (juce::AffineTransform::scale (renderScale));
    paintWellGlows (g);
}

void PedalPanel::paintFrame (juce::Graphics& g, int width, int height)
{
    const auto W = (float) width;
    const auto H = (float) height;
    const float s = juce::jmax (W / (float) designWidth, 1.0f);

    // The engraved double line around the whole face.
    const juce::Rectangle<float> a (12.0f * s, 12.0f * s, juce::jmax (0.0f, W - 24.0f * s), juce::jmax (0.0f, H - 24.0f * s));
    juce::Path outer;
    makeNotchedFramePath (outer, a, 16.0f * s, 6.0f * s);
    g.setColour (withAlphaByte (Palette::brightGold, 217));
    strokePlain (g, outer, 1.5f * s);

    const juce::Rectangle<float> b (a.getX() + 5.0f * s, a.getY() + 5.0f * s, juce::jmax (0.0f, a.getWidth() - 10.0f * s),
                                    juce::jmax (0.0f, a.getHeight() - 10.0f * s));
    juce::Path inner;
    makeNotchedFramePath (inner, b, 11.0f * s, 4.0f * s);
    g.setColour (withAlphaByte (Palette::brightGold, 115));
    strokePlain (g, inner, 0.75f * s);

    // A highlight ring at the rim: light catching the top edge, a warm glint along the bottom.
    const juce::Rectangle<float> R (4.0f * s, 4.0f * s, juce::jmax (0.0f, W - 8.0f * s), juce::jmax (0.0f, H - 8.0f * s));
    const float cx = R.getCentreX();

    juce::ColourGradient top (juce::Colours::white.withAlpha ((juce::uint8) 66), cx, R.getY(),
                              juce::Colours::transparentBlack, cx, R.getY() + 0.62f * R.getHeight(), false);
    top.addColour (0.22, juce::Colours::white.withAlpha ((juce::uint8) 26));
    g.setGradientFill (top);
    g.drawRoundedRectangle (R, 9.0f * s, 1.6f * s);

    juce::ColourGradient bottom (juce::Colours::transparentBlack, cx, R.getY() + 0.72f * R.getHeight(),
                                 withAlphaByte (Palette::glow, 28), cx, R.getBottom(), false);
    g.setGradientFill (bottom);
    g.drawRoundedRectangle (R, 9.0f * s, 1.2f * s);
}

void PedalPanel::paintWellGlow (juce::Graphics& g, const juce::Path& frame)
{
    const auto bounds = frame.getBounds();

    if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        return;

    // Each frame reads as a recessed well: its top lip catches the light, its bottom is in shadow.
    juce::ColourGradient edge (withAlphaByte (Palette::glow, 51), bounds.getCentreX(), bounds.getY(),
                               juce::Colours::black.withAlpha ((juce::uint8) 140), bounds.getCentreX(), bounds.getBottom(), false);
    edge.addColour (0.5, juce::Colours::transparentBlack);
    g.setGradientFill (edge);
    strokePlain (g, frame, 1.2f);
}

void PedalPanel::paintWellGlows (juce::Graphics& g)
{
    paintWellGlow (g, stripFrame);

    for (const auto& frame : rowFrames)
        paintWellGlow (g, frame);
}

void PedalPanel::paintFallbackPlate (juce::Graphics& g, int width, int height)
{
    const auto fw = (float) width;
    const auto fh = (float) height;
    const float s = juce::jmax (fw / (float) designWidth, 1.0f);
    uint32_t state = fallbackSeed;
    const auto u = [&state] { return nextRandomUnit (state); };

    // Four faint gold nebulae, two high on each side, tilted toward the centre.
    for (int i = 0; i < 4; ++i)
    {
        const bool left = (i % 2) == 0;
        const float d = (0.7f + 0.4f * u()) * 0.25f * fw;
        const float q = 0.16f + 0.1f * u();
        const float cx = left ? fw * (0.03f + 0.15f * u()) : fw * (0.82f + 0.15f * u());
        const float cy = fh * (0.04f + 0.26f * u());
        const float a = (left ? 0.35f : -0.35f) + 0.2f * (u() - 0.5f);

        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::rotation (a, cx, cy).scaled (1.0f, q, cx, cy));
        g.setGradientFill (juce::ColourGradient (withAlphaByte (Palette::gold, 13), cx, cy,
                                                 withAlphaByte (Palette::gold, 0), cx + d / 2.0f, cy, true));
        g.fillEllipse (cx - d / 2.0f, cy - d / 2.0f, d, d);
    }

    // Stars, thinning toward the vertical centre line so the controls sit on a quiet sky.
    const auto candidates = (int) (starsAtUnitScale * s * s);

    for (int i = 0; i < candidates; ++i)
    {
        const float x = u() * fw;
        const float y = u() * fh;
        const float t = juce::jmin (1.0f, std::abs (x - fw / 2.0f) / (fw / 2.0f));

        if (u() > std::pow (t, 1.5f))
            continue;

        const float sizeDraw = u();
        const float size = s * (sizeDraw < 0.85f ? 1.0f : sizeDraw < 0.97f ? 1.5f : 2.0f);
        const auto alpha = alphaFrom (0.15f + 0.4f * u());
        const auto tint = u() < 0.7f ? Palette::spark : Palette::glow;

        g.setColour (withAlphaByte (tint, alpha));
        g.fillEllipse (x, y, size, size);

        if (sizeDraw >= 0.97f)
        {
            g.setColour (withAlphaByte (tint, juce::jmin (255, (int) std::nearbyint ((float) alpha * 0.3f))));
            g.fillRect (juce::Rectangle<float> (x - 4.0f * s, y + size / 2.0f - s / 2.0f, 8.0f * s, s));
            g.fillRect (juce::Rectangle<float> (x + size / 2.0f - s / 2.0f, y - 4.0f * s, s, 8.0f * s));
        }
    }
}

void PedalPanel::paint (juce::Graphics& g)
{
    // Device pixels per design pixel here: the layout scale, the host's and the display's.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = (int) std::lround ((float) getWidth() * scale);
    const int h = (int) std::lround ((float) getHeight() * scale);

    if (w < 1 || h < 1 || faceBounds.isEmpty())
    {
        paintStillFace (g);
        return;
    }

    auto& still = faceImage;

    if (still.image.getWidth() != w || still.image.getHeight() != h || still.scale != scale || still.assets != assets
        || still.layer.getPixelData() != backgroundLayer.getPixelData() || still.triode != triodeActive
        || still.chord != chordActive)
    {
        still.image = juce::Image (juce::Image::RGB, w, h, false);
        still.scale = scale;
        still.assets = assets;
        still.layer = backgroundLayer;
        still.triode = triodeActive;
        still.chord = chordActive;

        // The editor's ink shows through the enclosure's rounded corners: laid under them here,
        // it leaves the face opaque, which the framework copies instead of blending.
        juce::Graphics composer (still.image);
        composer.fillAll (colour (Palette::ink));
        composer.addTransform (juce::AffineTransform::scale ((float) w / (float) getWidth(), (float) h / (float) getHeight()));
        paintStillFace (composer);
    }

    // Both images are at the context's own pixel density: low quality makes the framework blit
    // them at the nearest device pixel instead of resampling them for a fraction of one.
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (still.image, juce::AffineTransform::scale ((float) getWidth() / (float) w, (float) getHeight() / (float) h));

    if (assets == nullptr || ! assets->sweep.isValid())
        return;

    // The sheen lies over everything the face draws. It is barely there, so it makes no
    // difference that the lit frames and labels no longer sit above it.
    const juce::Rectangle<float> sheen (faceBounds.getX() - sweepOverhang, faceBounds.getY() - sweepOverhang,
                                        juce::jmax (0.0f, faceBounds.getWidth() + 2.0f * sweepOverhang),
                                        juce::jmax (0.0f, faceBounds.getHeight() + 2.0f * sweepOverhang));
    const int sw = (int) std::lround (sheen.getWidth() * scale);
    const int sh = (int) std::lround (sheen.getHeight() * scale);

    if (sw < 1 || sh < 1)
        return;

    auto& scaled = sheenImage;

    if (scaled.image.getWidth() != sw || scaled.image.getHeight() != sh || scaled.scale != scale
        || scaled.source.getPixelData() != assets->sweep.getPixelData() || scaled.area != sheen)
    {
        scaled.image = juce::Image (juce::Image::ARGB, sw, sh, true);
        scaled.scale = scale;
        scaled.source = assets->sweep;
        scaled.area = sheen;

        {
            juce::Graphics composer (scaled.image);
            drawImageInRect (composer, assets->sweep, { 0.0f, 0.0f, (float) sw, (float) sh }, sweepOpacity);
        }

        scaled.strips = visibleStrips (scaled.image);
    }

    // Only the band of light is drawn: most of the faded sheen is nothing at all. One device
    // pixel per image pixel exactly (not the sheen's area over the rounded image size), so that
    // every strip lands on the same fraction of a pixel and is rounded the same way.
    g.addTransform (juce::AffineTransform::scale (1.0f / scale)
                        .translated (sheen.getX() + parallaxOffset.x, sheen.getY() + parallaxOffset.y));

    for (const auto& strip : scaled.strips)
        g.drawImageAt (strip.image, strip.origin.x, strip.origin.y);
}

void PedalPanel::paintStillFace (juce::Graphics& g)
{
    if (assets != nullptr && assets->enclosure.isValid())
        drawImageInRect (g, assets->enclosure, faceBounds, 1.0f);
    else
        g.fillAll (colour (Palette::ink));

    drawImageInRect (g, backgroundLayer, faceBounds, 1.0f);

    const auto lit = colour (Palette::brightGold);
    const auto dim = colour (Palette::bronze);
    const juce::PathStrokeType outerStroke (0.75f), innerStroke (0.6f);

    paintGlowPanel (g, stripFrame, lit, 0.6f, outerStroke);
    paintGlowPanel (g, stripInnerFrame, lit, 0.34f, innerStroke);

    if (canDraw (g, flowPath))
    {
        g.setColour (lit.withAlpha ((juce::uint8) 0x40));
        g.strokePath (flowPath, outerStroke);
    }

    const bool rowActive[] = { true, triodeActive, chordActive };

    for (size_t i = 0; i < rowFrames.size(); ++i)
    {
        const bool active = rowActive[i];
        paintGlowPanel (g, rowFrames[i], active ? lit : dim, active ? 0.6f : 0.5f, outerStroke);
        paintGlowPanel (g, rowInnerFrames[i], active ? lit : dim, active ? 0.34f : 0.24f, innerStroke);
    }

    if (! subtitle.path.isEmpty())
    {
        g.setColour (colour (Palette::gold));
        g.fillPath (subtitle.path);
    }

    paintBackedLabel (g, valveLabel, triodeActive);
    paintBackedLabel (g, chordLabel, chordActive);
}

void PedalPanel::paintGlowPanel (juce::Graphics& g, const juce::Path& frame, juce::Colour c, float strength,
                                 const juce::PathStrokeType& stroke)
{
    if (! canDraw (g, frame))
        return;

    const auto bounds = frame.getBounds();
    const auto top = c.interpolatedWith (colour (Palette::glow), 0.55f).withAlpha (alphaFrom (strength));
    const auto bottom = c.interpolatedWith (colour (Palette::bronze), 0.55f).withAlpha (alphaFrom (0.82f * strength));

    juce::ColourGradient gradient (top, bounds.getCentreX(), bounds.getY(), bottom, bounds.getCentreX(), bounds.getBottom(), false);
    gradient.addColour (0.38, c.withAlpha (alphaFrom (strength)));
    g.setGradientFill (gradient);
    g.strokePath (frame, stroke);
}

void PedalPanel::paintBackedLabel (juce::Graphics& g, const TextPath& label, bool bright)
{
    if (! pathHasSegments (label.path))
        return;

    // The label sits on an ink box, so it cuts cleanly through the frame line beneath it.
    const auto b = label.path.getBounds();
    g.setColour (colour (Palette::ink));
    g.fillRect (juce::Rectangle<float> (b.getX() - 4.0f, b.getY() - 1.0f, juce::jmax (0.0f, b.getWidth() + 8.0f),
                                        juce::jmax (0.0f, b.getHeight() + 2.0f)));

    fillAndOutline (label.path, g, colour (bright ? Palette::brightGold : Palette::bronze), 0.3f);
}
} // namespace zeqgrit::pedal
