#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/BatSwitch.h"
#include "editor/CaptureSlot.h"
#include "editor/EyeOfHorus.h"
#include "editor/Footswitch.h"
#include "editor/InfoDot.h"
#include "editor/KnobTables.h"
#include "editor/PedalKnob.h"
#include "editor/PedalLookAndFeel.h"
#include "editor/PresetBox.h"
#include "editor/Rocker.h"
#include "editor/TextPath.h"
#include "editor/ThankYouStrip.h"
#include "editor/ZeqMark.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class ZeqGritAudioProcessor;

namespace zeqgrit::pedal
{
struct PedalAssets;
class HelpPanel;

/** The cut-corner frame shape of the face: the rectangle with its four corners cut at 45 degrees
    by cornerCut and, when sideNotch > 0, a pointed tab of depth sideNotch (and twice that high)
    out of the middle of each vertical side. Empty when the area is too small for its corners
    (narrower than 4 cuts or lower than 3). */
void makeNotchedFramePath (juce::Path& path, juce::Rectangle<float> area, float cornerCut, float sideNotch);

/** One step of the fallback sky's xorshift generator: a float in [0, 1). */
float nextRandomUnit (uint32_t& state);

/** The whole face of the pedal at its design size: every control, bound to the processor's
    parameters through the controls' own attachments; the enclosure, the cached background layer,
    a faint sheen that follows the mouse and the glowing frames; and the one per-tick refresh of
    everything that changes without user input. */
class PedalPanel : public juce::Component
{
public:
    using ThankYou = zeqgrit::pedal::ThankYou;
    using InfoDot = zeqgrit::pedal::InfoDot;

    explicit PedalPanel (ZeqGritAudioProcessor&);
    ~PedalPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** The editor's 16 ms refresh: eye, switch animations, preset and capture strips, the
        thank-you check, the sheen's easing and the rows' active states. */
    void tick();

    /** The on-screen scale, limited to 0.5 to 4; re-renders the background layer only when it
        moved by 0.01 or more. */
    void setRenderScale (float scale);

    /** Shows the face on a display: draws it from that display's image set (the brand mark, the
        eye and the switches take it too) with the layer at the given render scale, as
        setRenderScale limits it. Renders the layer once when either changed, else nothing. */
    void setDisplay (const PedalAssets* set, float scale);

    /** Dims the triode row unless the engine last ran in triode mode, the chord row and band
        rocker unless chord mode is on, and the capture-mix knob unless a capture is loaded. */
    void updateActiveRows();

    /** One knob per record of the table, in table order, appended to row. */
    void makeKnobs (juce::AudioProcessorValueTreeState& state, const std::vector<KnobSpec>& specs,
                    std::vector<std::unique_ptr<PedalKnob>>& row);

    /** Opens the help overlay, making it on the first request. */
    void showHelp();

    /** Hides the help overlay; it stays for the next request. */
    void hideHelp();

    /** The thank-you strip's close: remembers for good that the user was thanked. */
    void closeThankYou();

    /** Replaces backgroundLayer with a fresh render at renderScale. */
    void renderBackgroundLayer();

    // Steps of the background render and of paint.
    void paintFallbackPlate (juce::Graphics&, int width, int height);
    void paintFrame (juce::Graphics&, int width, int height);
    void paintWellGlow (juce::Graphics&, const juce::Path& frame);
    void paintWellGlows (juce::Graphics&);
    void paintGlowPanel (juce::Graphics&, const juce::Path& frame, juce::Colour colour, float strength,
                         const juce::PathStrokeType& stroke);
    void paintBackedLabel (juce::Graphics&, const TextPath& label, bool bright);

    /** What paint draws under the sheen and the lit frames and labels over it: everything of the
        face that does not move. paint keeps it composed in faceImage. */
    void paintStillFace (juce::Graphics&);

    /** Builds row rowIndex's outer and inner frames around frame; returns the content area inside
        them, less a caption band at the top when the row has a caption. */
    juce::Rectangle<float> layoutRowFrame (juce::Rectangle<float> frame, int rowIndex, bool hasCaption);

    /** Cell index of count equal cells across row. With widthFactor > 0 a cell is at most
        widthFactor times the row's height wide and the cells are centred as a group; with 0 they
        share the whole width from the left edge. */
    static juce::Rectangle<int> cellBounds (juce::Rectangle<int> row, int index, int count, float widthFactor);

    ZeqGritAudioProcessor& processorRef;
    PedalLookAndFeel lookAndFeel;   // before every child, so that it outlives them
    ZeqMark mark;
    EyeOfHorus eye;
    PresetBox presetBox;
    std::vector<std::unique_ptr<PedalKnob>> mainKnobs;
    std::vector<std::unique_ptr<PedalKnob>> triodeKnobs;
    std::vector<std::unique_ptr<PedalKnob>> chordKnobs;
    BatSwitch valveSwitch;
    Footswitch chordSwitch;
    Rocker bandRocker;
    CaptureSlot captureSlot;
    std::unique_ptr<PedalKnob> namMixKnob;
    Footswitch bypassSwitch;
    ThankYou thankYou;
    InfoDot infoDot;
    std::unique_ptr<HelpPanel> helpPanel;
    const PedalAssets* assets = nullptr;
    juce::Rectangle<float> faceBounds;
    juce::Image backgroundLayer;
    float renderScale = 1.0f;
    juce::Point<float> parallaxOffset;
    juce::Point<float> parallaxTarget;
    juce::Path stripFrame;
    std::array<juce::Path, 3> rowFrames;
    juce::Path flowPath;
    juce::Path stripInnerFrame;
    std::array<juce::Path, 3> rowInnerFrames;
    juce::Rectangle<float> valveLabelArea, chordLabelArea;
    TextPath valveLabel, chordLabel, subtitle;
    bool triodeActive = true;
    bool chordActive = false;
    bool captureLoaded = false;

    // What does not move, composed once at the device pixels it was last shown at, and what it
    // was composed from: a repaint while the sheen moves blits it instead of drawing it again.
    struct StillFace
    {
        juce::Image image;
        float scale = 0.0f;
        const PedalAssets* assets = nullptr;
        juce::Image layer;   // held, so that a new layer can never take its place in memory
        bool triode = false, chord = false;
    };

    StillFace faceImage;

    // The sheen scaled once to its final size and faded to its opacity, at the device pixels it
    // was last shown at.
    struct ScaledSheen
    {
        juce::Image image;
        float scale = 0.0f;
        juce::Image source;
        juce::Rectangle<float> area;

        // Where it is not fully transparent: strips of its rows, each cut to its visible columns.
        struct Strip
        {
            juce::Point<int> origin;
            juce::Image image;
        };

        std::vector<Strip> strips;
    };

    ScaledSheen sheenImage;

    // The face is laid out at this size and shown scaled.
    static constexpr int designWidth = 1288;
    static constexpr int designHeight = 796;

    // The background layer follows the on-screen scale within these bounds, and only a change of
    // at least renderScaleStep re-renders it.
    static constexpr float minRenderScale = 0.5f;
    static constexpr float maxRenderScale = 4.0f;
    static constexpr float renderScaleStep = 0.01f;

    // The sheen reaches this far (design pixels) from its rest position as the pointer crosses the
    // face; each tick closes parallaxEase of the gap until it is within parallaxSettle.
    static constexpr float parallaxReach = 6.0f;
    static constexpr float parallaxEase = 0.18f;
    static constexpr float parallaxSettle = 0.25f;

    // The sheen overhangs the face by this much on every side and is barely there.
    static constexpr float sweepOverhang = 14.0f;
    static constexpr float sweepOpacity = 0.04f;

    // Largest dial of each knob row.
    static constexpr float mainKnobDiameter = 65.0f;
    static constexpr float triodeKnobDiameter = 46.8f;
    static constexpr float chordKnobDiameter = 42.9f;

private:
    // The three row states as the processor has them now: (triode, chord, capture).
    struct RowStates
    {
        bool triode, chord, capture;
    };

    RowStates readRowStates() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalPanel)
};
} // namespace zeqgrit::pedal
