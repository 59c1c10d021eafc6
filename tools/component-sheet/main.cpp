// Draws a sheet of the pedal's components in their states, each at the size the face gives it,
// over the enclosure image, with a caption under each. Everything is rendered headless.

#include "tools/common/ToolSupport.h"
#include "editor/BatSwitch.h"
#include "editor/CaptureSlot.h"
#include "editor/EyeOfHorus.h"
#include "editor/Footswitch.h"
#include "editor/ImageRoutines.h"
#include "editor/InfoDot.h"
#include "editor/KnobTables.h"
#include "editor/Palette.h"
#include "editor/PedalAssets.h"
#include "editor/PedalFonts.h"
#include "editor/PedalKnob.h"
#include "editor/PedalLookAndFeel.h"
#include "editor/PresetBox.h"
#include "editor/Rocker.h"
#include "editor/ThankYouStrip.h"
#include "editor/ZeqMark.h"
#include "plugin/PluginProcessor.h"
#include "tests/editor/OffscreenWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

using namespace zeqgrit::pedal;

namespace
{
// Width of the sheet in logical pixels. It is also the width of the offscreen window, so a
// component sits at the same coordinates in both, and the width the enclosure image is stretched
// over; the 2x file is twice as wide.
constexpr int sheetWidth = 1288;
// Inset on the left, top and right. A row wraps before a cell would cross sheetWidth - margin
// (1264), and finish adds it once more below the last row.
constexpr int margin = 24;
// Room reserved under each cell. The caption box starts 2 pixels below the cell and is
// captionHeight - 4 = 12 pixels tall.
constexpr int captionHeight = 16;
// Space between cells in a row, and between one row and the next.
constexpr int gap = 14;

// Turns a packed ARGB value, as the Palette constants are given, into a Colour.
juce::Colour colour (juce::uint32 argb) { return juce::Colour (argb); }

// One drawn state: where it goes and how it looks there.
struct Cell
{
    // Where the snapshot goes on the sheet, in logical pixels. The frame and the caption are
    // placed around it.
    juce::Rectangle<int> area;
    // The same state snapshotted at scales 1 and 2. draw picks image2x for the 2x sheet, so that
    // file gets detail rendered at double density instead of a stretched 1x image.
    juce::Image image, image2x;
    juce::String caption;
};

// Lays the states out left to right in rows, wrapping at the right margin. It keeps only
// snapshots, so each component can die as soon as add returns. Call heading and add, then finish
// once, then draw at each scale.
class Sheet
{
public:
    // Holds the processor by reference, so the processor must outlive the Sheet.
    explicit Sheet (ZeqGritAudioProcessor& p) : processor (p)
    {
        // Children added to the window have no look and feel of their own, so they take this one
        // from their parent.
        window.setLookAndFeel (&lookAndFeel);
    }

    // Detaches the look and feel before the members are torn down, so the window is not left
    // pointing at it.
    ~Sheet() { window.setLookAndFeel (nullptr); }

    // Every component built here shares this parameter state, so a value set just before building
    // a component is the one it shows.
    juce::AudioProcessorValueTreeState& state() { return processor.parameters; }

    // Takes the value in the parameter's own units: set ("volume", -60.0f) passes -60 through
    // convertTo0to1 before notifying. The id must name one of the processor's parameters, because
    // the pointer is used unchecked.
    void set (const char* id, float value)
    {
        auto* p = state().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Closes the current row, then reserves a 20-pixel band between the margins. y then moves on
    // 26, so the next row starts 6 pixels below the rule that draw puts at the band's bottom.
    void heading (const juce::String& text)
    {
        newRow();
        headings.push_back ({ juce::Rectangle<int> (margin, y, sheetWidth - 2 * margin, 20), text });
        y += 26;
    }

    // Renders the component in its present state, laid out at size, into the next place of the row.
    // prepare runs once the component is shown: showing a button resets its mouse state.
    void add (juce::Component& component, juce::Point<int> size, const juce::String& caption, bool focused = false,
              const std::function<void()>& prepare = {})
    {
        // For example, with x at 1200, a 95-wide cell would end at 1295, which is past 1264, so
        // the cell starts a new row.
        if (x + size.x > sheetWidth - margin)
            newRow();

        // The component needs a parent and a visible state for focus, hover and snapshots to
        // behave as they do in the editor.
        window.addAndMakeVisible (component);
        component.setBounds (juce::Rectangle<int> (x, y, size.x, size.y));

        // Focus is taken before the snapshot, so the focused look is what gets captured.
        if (focused)
            component.grabKeyboardFocus();

        // Runs after addAndMakeVisible and grabKeyboardFocus, so a hover state set here is not
        // undone by showing the component.
        if (prepare != nullptr)
            prepare();

        // Both scales are captured now, while the component still exists. Callers build each
        // component inside a block or loop body that ends right after add.
        cells.push_back ({ component.getBounds(),
                           component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f),
                           component.createComponentSnapshot (component.getLocalBounds(), true, 2.0f),
                           caption });

        // Removes the component so the window holds no pointer to it once the caller's scope
        // destroys it.
        window.removeChildComponent (&component);
        // The row is as tall as its tallest cell plus its caption. newRow uses this to advance y.
        rowHeight = juce::jmax (rowHeight, size.y + captionHeight);
        x += size.x + gap;
    }

    // Must follow the last add and come before draw. It closes the open row and returns the
    // sheet's height: the bottom of the last row plus margin.
    int finish()
    {
        newRow();
        return y + margin;
    }

    // Draws in logical pixels; the caller applies the scale to g. Here scale only chooses between
    // the 1x and 2x snapshots.
    void draw (juce::Graphics& g, int height, float scale) const
    {
        const auto& assets = getMainDisplayAssets();
        g.setColour (colour (Palette::ink));
        g.fillAll();
        drawImageInRect (g, assets.enclosure, { 0.0f, 0.0f, (float) sheetWidth, (float) height }, 1.0f);

        // Each title is set as glyphs, turned into a path and filled, with its baseline 4 pixels
        // above the band's bottom. A 1-pixel bronze rule is drawn along that bottom edge.
        for (const auto& [area, text] : headings)
        {
            juce::Path path;
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (getTitleFont (15.0f), text, (float) area.getX(), (float) area.getBottom() - 4.0f);
            glyphs.createPath (path);
            g.setColour (colour (Palette::brightGold));
            g.fillPath (path);
            g.setColour (colour (Palette::bronze).withAlpha (0.6f));
            g.fillRect (area.getX(), area.getBottom(), area.getWidth(), 1);
        }

        for (const auto& cell : cells)
        {
            g.setColour (colour (Palette::bronze).withAlpha (0.35f));
            // The frame sits half a pixel outside the area, so it outlines the snapshot without
            // covering its edge pixels.
            g.drawRect (cell.area.toFloat().expanded (0.5f), 0.5f);
            g.drawImage (scale > 1.0f ? cell.image2x : cell.image, cell.area.toFloat());

            g.setColour (colour (Palette::gold).withAlpha (0.8f));
            g.setFont (getPedalFont (9.0f, false));
            // The caption box reaches 6 pixels past the cell on each side, so a caption slightly
            // wider than a narrow cell still fits.
            g.drawText (cell.caption, cell.area.getX() - 6, cell.area.getBottom() + 2, cell.area.getWidth() + 12,
                        captionHeight - 4, juce::Justification::centred, false);
        }
    }

    PedalLookAndFeel lookAndFeel;

private:
    // Moves down only when the row holds a cell (x > margin). A heading at the very top, or two
    // heading calls in a row, therefore leaves no empty row.
    void newRow()
    {
        if (x > margin)
            y += rowHeight + gap;

        x = margin;
        rowHeight = 0;
    }

    ZeqGritAudioProcessor& processor;
    // The window is far taller than any one row, so every cell fits inside it at its sheet
    // coordinates.
    zeqgrit::test::OffscreenWindow window { { 0, 0, sheetWidth, 4000 } };
    std::vector<Cell> cells;
    std::vector<std::pair<juce::Rectangle<int>, juce::String>> headings;
    // x and y are the top-left of the next cell; rowHeight is the tallest cell plus caption in the
    // open row.
    int x = margin, y = margin, rowHeight = 0;
};

// Each state sets the parameter first and builds the knob after, so the knob shows the new value.
// The knobs of each row share that row's cell size and diameter cap.
void addKnobs (Sheet& sheet)
{
    sheet.heading ("Knobs");
    const auto& main = mainKnobSpecs();

    // spec refers into the table returned by mainKnobSpecs.
    struct State
    {
        const KnobSpec& spec;
        float value;
        bool dim, focused;
        const char* caption;
    };

    // Values are in each parameter's own units, converted by Sheet::set. Index 1 appears twice, to
    // show a value on each side of its detent.
    const State mainStates[] = {
        { main[0], 12.38f, false, false, "drive, default" },
        { main[1], -0.62f, false, false, "polarity, negative" },
        { main[1], 0.0f, false, false, "polarity, in the detent" },
        { main[3], 1200.0f, false, false, "pre-cut, full" },
        { main[5], -60.0f, false, true, "volume, min, focused" },
        { main[4], 0.5f, true, false, "mix, dim" },
    };

    for (const auto& s : mainStates)
    {
        sheet.set (s.spec.paramId, s.value);
        PedalKnob knob (sheet.state(), s.spec.paramId, juce::String::fromUTF8 (s.spec.symbol),
                        juce::String::fromUTF8 (s.spec.caption), s.spec.sizeClass);
        // Caps the knob's drawn size inside its 185 x 104 cell.
        knob.maxKnobDiameter = 65.0f;
        knob.setActive (! s.dim);
        sheet.add (knob, { 185, 104 }, s.caption, s.focused);
    }

    const auto& triode = triodeKnobSpecs();

    // Dims every triode knob after the sixth. The int index is needed to compare with 6 and to
    // pick the caption.
    for (int i = 0; i < (int) triode.size(); ++i)
    {
        const auto& spec = triode[(size_t) i];
        PedalKnob knob (sheet.state(), spec.paramId, juce::String::fromUTF8 (spec.symbol),
                        juce::String::fromUTF8 (spec.caption), spec.sizeClass);
        knob.maxKnobDiameter = 46.8f;
        knob.setActive (i < 6);
        sheet.add (knob, { 95, 80 }, i < 6 ? "triode row" : "triode row, dim");
    }

    {
        // Built from literals instead of a spec table. maxKnobDiameter is left at its default,
        // which the caption calls unbounded.
        PedalKnob knob (sheet.state(), "namMix", "n", "nam mix", 2);
        sheet.add (knob, { 95, 80 }, "nam mix, unbounded");
    }

    // Runs through the chord row twice: first active, then dimmed.
    for (int dim = 0; dim < 2; ++dim)
        for (const auto& spec : chordKnobSpecs())
        {
            PedalKnob knob (sheet.state(), spec.paramId, juce::String::fromUTF8 (spec.symbol),
                            juce::String::fromUTF8 (spec.caption), spec.sizeClass);
            knob.maxKnobDiameter = 42.9f;
            knob.setActive (dim == 0);
            sheet.add (knob, { 151, 72 }, dim == 0 ? "chord row" : "chord row, dim");
        }

    // Moves polarity and volume off the last values set above (0 and -60) so the later sections do
    // not begin from them.
    sheet.set ("polarity", 1.0f);
    sheet.set ("volume", 0.0f);
}

// Leaves the state as it is when highlighted is false. It is called from prepare, because showing
// the button resets its mouse state.
void hover (juce::Button& button, bool highlighted)
{
    if (highlighted)
        button.setState (juce::Button::buttonOver);
}

void addSwitches (Sheet& sheet)
{
    sheet.heading ("Switches");

    struct BatState
    {
        bool on;
        float glow;
        bool highlighted, focused;
        const char* caption;
    };

    // glow is set on the switch directly; 0.42 stands for a fade caught partway through.
    const BatState bats[] = {
        { false, 0.0f, false, false, "valve: tanh" },
        { true, 0.42f, false, false, "fading, first tick" },
        { true, 1.0f, false, false, "valve: triode" },
        { true, 1.0f, true, false, "under the mouse" },
        { false, 0.0f, false, true, "focused" },
    };

    for (const auto& b : bats)
    {
        sheet.set ("valveMode", b.on ? 1.0f : 0.0f);
        BatSwitch bat (sheet.state(), "valveMode", "TANH", "TRIODE");
        bat.glowLevel = b.glow;
        // The lambda captures bat and b by reference. Both stay alive until add returns, which is
        // when prepare runs.
        sheet.add (bat, { 152, 32 }, b.caption, b.focused, [&] { hover (bat, b.highlighted); });
    }

    struct RockerState
    {
        bool on, active, highlighted, focused;
        const char* caption;
    };

    const RockerState rockers[] = {
        { true, true, false, false, "3 bands" },
        { false, true, false, false, "2 bands" },
        { true, false, false, false, "3, dim" },
        { false, false, false, false, "2, dim" },
        { true, true, true, false, "hover" },
        { false, true, false, true, "focus" },
    };

    for (const auto& r : rockers)
    {
        sheet.set ("chordBands", r.on ? 1.0f : 0.0f);
        Rocker rocker (sheet.state(), "chordBands", "3", "2");
        rocker.setActive (r.active);
        sheet.add (rocker, { 26, 42 }, r.caption, r.focused, [&] { hover (rocker, r.highlighted); });
    }

    struct FootState
    {
        const char* id;
        const char* label;
        bool inverted;
        int style;
        bool on;
        float glow, press;
        bool highlighted, focused;
        const char* caption;
        juce::Point<int> size;
    };

    // Each row carries its own cell size, since the two switch styles need different room. The
    // bypass rows pass inverted as true, and their captions pair a parameter value of 0 with
    // engaged and 1 with bypassed.
    const FootState feet[] = {
        { "chordMode", "CHORD", false, 1, false, 0.0f, 0.0f, false, false, "chord off", { 66, 72 } },
        { "chordMode", "CHORD", false, 1, true, 1.0f, 0.0f, false, false, "chord on", { 66, 72 } },
        { "chordMode", "CHORD", false, 1, true, 0.55f, 1.0f, false, false, "pressed", { 66, 72 } },
        { "chordMode", "CHORD", false, 1, false, 0.0f, 0.0f, true, false, "hover", { 66, 72 } },
        { "bypass", "BYPASS", true, 0, false, 1.0f, 0.0f, false, false, "engaged", { 100, 74 } },
        { "bypass", "BYPASS", true, 0, true, 0.0f, 0.0f, false, false, "bypassed", { 100, 74 } },
        { "bypass", "BYPASS", true, 0, true, 0.3f, 1.0f, false, false, "pressed, fading", { 100, 74 } },
        { "bypass", "BYPASS", true, 0, false, 1.0f, 0.0f, false, true, "focused", { 100, 74 } },
    };

    for (const auto& f : feet)
    {
        sheet.set (f.id, f.on ? 1.0f : 0.0f);
        Footswitch foot (sheet.state(), f.id, f.label, f.inverted, f.style);
        foot.glowLevel = f.glow;
        foot.press = f.press;
        sheet.add (foot, f.size, f.caption, f.focused, [&] { hover (foot, f.highlighted); });
    }

    // Puts the four switch parameters back to fixed values after the last state, so the next
    // sections start from them.
    sheet.set ("valveMode", 1.0f);
    sheet.set ("chordBands", 0.0f);
    sheet.set ("chordMode", 0.0f);
    sheet.set ("bypass", 0.0f);
}

// Changes the capture host and the preset manager directly between components. Each slot or box is
// built after the change it should show.
void addStrips (Sheet& sheet, ZeqGritAudioProcessor& processor)
{
    sheet.heading ("Capture slot and preset box");
    auto& host = processor.captureHost;

    {
        CaptureSlot slot (processor);
        sheet.add (slot, { 360, 36 }, "empty");
    }

    // The capture host's fields as a finished load would leave them.
    host.displayName = "Plexi Lead 1987 - bright channel";
    host.modelSampleRate = 48000.0;
    host.loaded = true;

    {
        CaptureSlot slot (processor);
        sheet.add (slot, { 360, 36 }, "loaded");
    }

    {
        CaptureSlot slot (processor);
        slot.setSize (360, 36);
        // The slot is sized before the load, because the load runs before add places it. The file
        // does not exist, so the slot shows its failed-load state.
        slot.loadChosenFile (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("missing.nam"));
        sheet.add (slot, { 360, 36 }, "after a failed load");
    }

    // loaded stays true from above; only the name and the rate change.
    host.displayName = "Tweed Deluxe";
    host.modelSampleRate = 44100.0;

    {
        CaptureSlot slot (processor);
        sheet.add (slot, { 360, 36 }, "made at another rate");
    }

    // Clears the capture state before the preset section.
    processor.clearNamModel();
    auto& manager = processor.presetManager;

    {
        PresetBox box (processor);
        sheet.add (box, { 451, 36 }, "no preset");
    }

    juce::String error;
    // Needs at least four factory names. Any message goes into error, which is not read here.
    manager.loadPreset (manager.factoryNames[3], error);

    {
        PresetBox box (processor);
        sheet.add (box, { 451, 36 }, "factory preset");
    }

    // Saves under the temporary HOME that main sets up, not in the user's Documents. Drive is then
    // moved and updateEdited is called, so the box shows the preset as edited.
    manager.savePreset ("My Crunch", error);
    sheet.set ("drive", 31.0f);
    manager.updateEdited();

    {
        PresetBox box (processor);
        // refresh is called before the snapshot, so the box picks up the edited state.
        box.refresh();
        sheet.add (box, { 451, 36 }, "user preset, edited");
    }

    {
        PresetBox box (processor);
        box.setSize (451, 36);
        // Sized first so the status text lays out inside 451 x 36 before the snapshot.
        box.setStatus ("\"Warm\" is a factory preset. Choose another name.");
        sheet.add (box, { 451, 36 }, "status line");
    }

    // Puts drive back to 12.38, the value the first knob state set.
    sheet.set ("drive", 12.38f);
}

void addDecor (Sheet& sheet, ZeqGritAudioProcessor& processor)
{
    sheet.heading ("Eye, brand mark, thank-you strip and info dot");

    struct EyeState
    {
        float pupil, sag;
        const char* caption;
    };

    const EyeState eyes[] = { { 0.0f, 0.0f, "silence" }, { 0.45f, 0.2f, "playing" }, { 1.0f, 0.8f, "full, sagging" } };

    for (const auto& e : eyes)
    {
        // The eye reads from the processor's analysis snapshot; its levels are set by hand for
        // each state.
        EyeOfHorus eye (processor.analysisSnapshot);
        eye.pupilLevel = e.pupil;
        eye.sagLevel = e.sag;
        sheet.add (eye, { 292, 218 }, e.caption);
    }

    {
        ZeqMark mark;
        // 1240 is sheetWidth minus twice the margin (1288 - 48), so the mark fills a whole row.
        sheet.add (mark, { 1240, 22 }, "brand mark");
    }

    {
        ThankYou strip;
        sheet.add (strip, { 420, 30 }, "thank-you strip");
    }

    {
        ThankYou strip;
        strip.closeHover = true;
        sheet.add (strip, { 420, 30 }, "close box under the mouse");
    }

    {
        InfoDot dot;
        sheet.add (dot, { 24, 24 }, "info");
    }

    {
        InfoDot dot;
        dot.hover = true;
        sheet.add (dot, { 24, 24 }, "hover");
    }
}

using zeqgrit::tools::writePng;
} // namespace

int main (int argc, char** argv)
{
    // Created before JUCE starts and destroyed after the inner block ends. The processor therefore
    // reads and writes its usage file and presets in the temporary folder, which is deleted only
    // after everything is gone.
    const zeqgrit::tools::TemporaryHome home;

    // result lives outside the block so the processor, sheet and JUCE are all torn down before
    // main returns.
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;

        // An argument is taken relative to the working directory; without one, the file goes next
        // to the executable.
        const auto out = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                  : juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                        .getSiblingFile ("component-sheet.png");
        // For example, sheet.png gives sheet-2x.png in the same folder.
        const auto out2x = out.getSiblingFile (out.getFileNameWithoutExtension() + "-2x.png");

        // The processor is declared before the sheet, so the sheet, which holds a reference to it,
        // is destroyed first.
        ZeqGritAudioProcessor processor;
        Sheet sheet (processor);
        addKnobs (sheet);
        addSwitches (sheet);
        addStrips (sheet, processor);
        addDecor (sheet, processor);
        // Gives the logical height used for both renders.
        const int height = sheet.finish();

        for (const auto& [file, scale] : { std::pair { out, 1.0f }, std::pair { out2x, 2.0f } })
        {
            // Pixel size follows the scale: a height of 1000 gives 2000 rows at scale 2. The image
            // starts cleared.
            juce::Image image (juce::Image::ARGB, juce::roundToInt (sheetWidth * scale), juce::roundToInt (height * scale), true);
            {
                // The Graphics lives in its own block, so drawing is finished before the image is
                // written.
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                sheet.draw (g, height, scale);
            }

            // A failed write sets the exit code to 1, but the other file is still attempted.
            if (! writePng (image, file))
            {
                std::cerr << "could not write " << file.getFullPathName() << "\n";
                result = 1;
            }
            else
            {
                std::cout << file.getFullPathName() << "\n";
            }
        }
    }

    return result;
}
