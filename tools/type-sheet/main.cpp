// Draws a specimen sheet of the pedal's text and controls: the three faces at several sizes,
// the captions in script markup, knobs of the three sizes at three positions (lit, dim and
// focused), combo boxes and text buttons in their states, all on the panel colour, at 1x and 2x.

#include "tools/common/ToolSupport.h"
#include "editor/Palette.h"
#include "editor/PedalFonts.h"
#include "editor/PedalLookAndFeel.h"
#include "editor/ScriptText.h"
#include "editor/TextPath.h"
#include "tests/editor/OffscreenWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>
#include <vector>

using namespace zeqgrit::pedal;

namespace
{
// Layout is done in 1x units at this width; draw scales the whole sheet, so at 2x everything,
// including this width, doubles.
constexpr int sheetWidth = 980;
constexpr float margin = 24.0f;
// Kept as int because text, script and note take the justification as plain flags.
constexpr int left = juce::Justification::centredLeft;
constexpr int centredFlag = juce::Justification::centred;

juce::Colour colour (juce::uint32 argb) { return juce::Colour (argb); }

// A piece of text turned into a path once, during layout; draw fills it in colour and outlines it
// with stroke, which stays 0 for most items.
struct TextItem
{
    juce::Path path;
    juce::Colour colour;
    float stroke = 0.0f;
};

// A live control painted into the sheet; focused decides whether draw gives it keyboard focus just
// before painting it.
struct Demo
{
    std::unique_ptr<juce::Component> component;
    bool focused = false;
};

class Specimen
{
public:
    // Each add step lays out its rows at y and moves y past them, so the call order is the
    // top-to-bottom order of the sheet; the final y plus the bottom margin, rounded up, is the
    // sheet height.
    Specimen()
    {
        float y = margin;
        addTitle (y);
        addFonts (y);
        addCaptions (y);
        addKnobs (y);
        addControls (y);
        height = (int) std::ceil (y + margin);
    }

    // Runs before any member is destroyed, so every demo drops its pointer to lookAndFeel while
    // both are still alive.
    ~Specimen()
    {
        for (auto& demo : demos)
            demo.component->setLookAndFeel (nullptr);
    }

    int getHeight() const { return height; }

    // Paints in layers: panel, rules, caption boxes, text paths, then the live controls on top.
    // Only one component can hold keyboard focus at a time, so focus is set afresh before each
    // control is painted, letting focused and unfocused copies appear side by side.
    void draw (juce::Graphics& g, float scale)
    {
        g.saveState();
        g.addTransform (juce::AffineTransform::scale (scale));
        g.setColour (colour (Palette::panel));
        // The fill uses 1x units; the scale transform above makes it cover 2 * sheetWidth by 2 *
        // height at 2x.
        g.fillRect (0, 0, sheetWidth, height);

        for (const auto& rule : rules)
        {
            g.setColour (colour (Palette::rule));
            g.fillRect (rule);
        }

        for (const auto& box : boxes)
        {
            g.setColour (colour (Palette::bronze).withAlpha (0.6f));
            g.drawRect (box, 0.6f);
        }

        for (const auto& item : texts)
            fillAndOutline (item.path, g, item.colour, item.stroke);

        for (auto& demo : demos)
        {
            if (demo.focused)
                demo.component->grabKeyboardFocus();
            else
                juce::Component::unfocusAllComponents();

            g.saveState();
            // A component paints in its own coordinates, so the context is moved to the
            // component's position for the duration of the paint.
            g.addTransform (juce::AffineTransform::translation (demo.component->getPosition().toFloat()));
            demo.component->paintEntireComponent (g, false);
            g.restoreState();
        }

        // draw runs once per scale; clearing focus here keeps the last focused control from
        // staying focused afterwards.
        juce::Component::unfocusAllComponents();
        g.restoreState();
    }

private:
    // Builds the path with makeSpacedTextPath, applying tracking as extra letter spacing, and
    // stores it for draw with the colour and outline width.
    void text (const juce::String& s, const juce::Font& font, juce::Rectangle<float> area, juce::uint32 argb,
               float tracking = 0.0f, int justification = left, float stroke = 0.0f)
    {
        TextPath out;
        makeSpacedTextPath (out, s, font, area, tracking, justification);
        texts.push_back ({ out.path, colour (argb), stroke });
    }

    // The markup is parsed by ScriptText and rendered into a path inside area; caption paths get
    // no outline.
    void script (const juce::String& markup, const juce::Font& font, juce::Rectangle<float> area, juce::uint32 argb,
                 int justification = left)
    {
        ScriptText caption;
        caption.setText (markup, font);
        juce::Path path;
        caption.render (path, area, justification);
        texts.push_back ({ path, colour (argb), 0.0f });
    }

    // Advances y by 38 in all: a 10 px gap, a 1 px rule across the content width, 6 px, then the
    // upper-case caption with 22 px left below it for the content.
    void heading (const juce::String& s, float& y)
    {
        y += 10.0f;
        rules.push_back ({ margin, y, (float) sheetWidth - 2.0f * margin, 1.0f });
        y += 6.0f;
        text (s.toUpperCase(), getPedalFont (10.0f, true), { margin, y, 400.0f, 14.0f }, Palette::gold, 1.6f);
        y += 22.0f;
    }

    // Notes are 9 px regular at 70% of the gold's alpha; the colour goes back to ARGB because text
    // takes a packed value.
    void note (const juce::String& s, juce::Rectangle<float> area, int justification = left)
    {
        text (s, getPedalFont (9.0f, false), area, colour (Palette::gold).withAlpha (0.7f).getARGB(), 0.0f, justification);
    }

    // The 46 px title and the 14 px subtitle beneath it take 60 px; y moves 66 to leave a gap
    // before the first heading.
    void addTitle (float& y)
    {
        text ("ZEQ-GRIT", getTitleFont (40.0f), { margin, y, 400.0f, 46.0f }, Palette::brightGold, 6.0f, left, 0.3f);
        text ("TWIN-TRIODE GOLDEN-RATIO SATURATOR", getPedalFont (10.0f, false), { margin + 2.0f, y + 46.0f, 500.0f, 14.0f },
              Palette::gold, 10.0f * 0.12f * 1.2f, left, 0.3f);
        // Starts at x 560 and ends at sheetWidth - margin, so the note is 396 px wide and sits
        // flush with the right margin.
        note ("type and control specimen  |  panel #191919", { 560.0f, y + 16.0f, (float) sheetWidth - 560.0f - margin, 12.0f },
              juce::Justification::centredRight);
        y += 66.0f;
    }

    // Three faces at five sizes give 15 rows. Each row is ceil(size * 1.45) tall: 9 gives 13.05,
    // so 14 px; 22 gives 31.9, so 32 px. A 6 px gap separates the faces.
    void addFonts (float& y)
    {
        heading ("Fonts", y);

        struct Face
        {
            const char* name;
            std::function<juce::Font (float)> make;
            juce::String sample;
        };

        const Face faces[] = {
            { "JetBrains Mono Regular", [] (float h) { return getPedalFont (h, false); },
              juce::String::fromUTF8 ("Drive 0.618 dB  Sag Release 38 ms  φ τ ↔ -1.618") },
            { "JetBrains Mono Bold", [] (float h) { return getPedalFont (h, true); },
              juce::String::fromUTF8 ("PRE-CUT 120 Hz  NAM MIX 61.8 %  φ ↔ φ") },
            { "Cinzel Regular", [] (float h) { return getTitleFont (h); }, "ZEQ-GRIT  Golden Ratio  Twin Triode 1.618" },
        };

        for (const auto& face : faces)
        {
            for (float size : { 9.0f, 11.0f, 13.0f, 16.0f, 22.0f })
            {
                const float rowHeight = std::ceil (size * 1.45f);
                // Passing 0 decimal places prints the size as a whole number, e.g. "11".
                note (juce::String (face.name) + "  " + juce::String (size, 0), { margin, y, 170.0f, rowHeight });
                text (face.sample, face.make (size), { margin + 180.0f, y, 740.0f, rowHeight }, Palette::brightGold);
                y += rowHeight;
            }

            y += 6.0f;
        }
    }

    void addCaptions (float& y)
    {
        heading ("Script captions", y);

        // Besides regular subscripts, superscripts and nesting, the set includes an unclosed brace
        // and a doubled caret, so the sheet shows how such markup is drawn.
        const char* markups[] = { "φ ↔ φ^{-1}", "f_0", "τ_s", "a^{b^{c^d}}", "x^{ab", "^^x", "Q_{tilt}", "k^2·m_{-3}" };
        // (980 - 48) / 8 gives cells of 116.5 px, one per markup across the content width.
        const float cell = ((float) sheetWidth - 2.0f * margin) / 8.0f;

        for (int size = 0; size < 2; ++size)
        {
            const float h = size == 0 ? 11.0f : 18.0f;
            const float rowHeight = size == 0 ? 40.0f : 62.0f; // room for the doubly nested raise

            for (int i = 0; i < 8; ++i)
            {
                // Each cell is 8 px narrower than its pitch for a gap; its rectangle is also
                // recorded in boxes so the bounds the caption had to fit appear as an outline.
                const juce::Rectangle<float> area (margin + (float) i * cell, y, cell - 8.0f, rowHeight);
                boxes.push_back (area);
                script (juce::String::fromUTF8 (markups[i]), getPedalFont (h, false), area, Palette::gold, centredFlag);
            }

            y += rowHeight + 2.0f;
        }

        // Under the cells, the raw markup is printed as plain text so each rendering can be
        // matched to its source.
        for (int i = 0; i < 8; ++i)
            note (juce::String::fromUTF8 (markups[i]), { margin + (float) i * cell, y, cell - 8.0f, 12.0f }, centredFlag);
        y += 20.0f;

        // The same caption at its natural width and squeezed into 100 px: narrower, never lower.
        const auto caption = juce::String::fromUTF8 ("φ ↔ φ^{-1} · τ_s · f_0");
        const juce::Rectangle<float> natural (margin, y, 260.0f, 24.0f), squeezed (margin + 300.0f, y, 100.0f, 24.0f);
        boxes.push_back (natural);
        boxes.push_back (squeezed);
        script (caption, getPedalFont (14.0f, false), natural, Palette::brightGold);
        script (caption, getPedalFont (14.0f, false), squeezed, Palette::brightGold);
        note ("natural width  |  squeezed into 100 px (height kept)", { margin + 430.0f, y, 400.0f, 24.0f });
        y += 30.0f;
    }

    // Nine columns 92 px wide start at x 104; column size * 3 + p holds size `size` at position p.
    // A label row comes first, then three 76 px rows for the lit, dim and focused states.
    void addKnobs (float& y)
    {
        heading ("Knobs  (sizes 0, 1, 2 at positions 0, 0.5, 1)", y);

        const int diameters[] = { 65, 47, 43 };
        const char* states[] = { "lit", "dim", "focused" };
        const float columnWidth = 92.0f;
        const float x0 = margin + 80.0f;

        for (int size = 0; size < 3; ++size)
            for (int p = 0; p < 3; ++p)
            {
                const float x = x0 + (float) (size * 3 + p) * columnWidth;
                // One decimal place gives the labels 0.0, 0.5 and 1.0 for p = 0, 1 and 2.
                note ("size " + juce::String (size) + "  pos " + juce::String (0.5 * p, 1),
                      { x, y, columnWidth - 4.0f, 12.0f }, centredFlag);
            }

        y += 16.0f;

        for (int state = 0; state < 3; ++state)
        {
            const float rowHeight = 76.0f;
            note (states[state], { margin, y, 70.0f, rowHeight });

            for (int size = 0; size < 3; ++size)
                for (int p = 0; p < 3; ++p)
                {
                    auto slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag,
                                                                  juce::Slider::NoTextBox);
                    slider->setLookAndFeel (&lookAndFeel);
                    // The arc runs from 1.25 pi to 2.75 pi, a sweep of 1.5 pi (270 degrees), and
                    // the final true makes the knob stop at the ends instead of wrapping.
                    slider->setRotaryParameters (1.25f * juce::MathConstants<float>::pi,
                                                 2.75f * juce::MathConstants<float>::pi, true);
                    slider->setRange (0.0, 1.0);
                    slider->setValue (0.5 * p, juce::dontSendNotification);
                    slider->getProperties().set ("zeqKnobSize", size);
                    // Needed so the focused row can take keyboard focus when draw calls
                    // grabKeyboardFocus.
                    slider->setWantsKeyboardFocus (true);

                    if (state == 1)
                        slider->getProperties().set ("zeqDim", true);

                    const int d = diameters[size];
                    // The column's centre is its left edge plus (92 - 4) / 2 = 44: for size 0 at
                    // position 0 that is 104 + 44 = 148, and the 65 px knob spans about 115.5 to
                    // 180.5 before rounding.
                    const float cx = x0 + (float) (size * 3 + p) * columnWidth + (columnWidth - 4.0f) / 2.0f;
                    slider->setBounds (juce::roundToInt (cx - (float) d / 2.0f),
                                       juce::roundToInt (y + rowHeight / 2.0f - (float) d / 2.0f), d, d);
                    // Only the third state row is painted with focus.
                    addDemo (std::move (slider), state == 2);
                }

            y += rowHeight;
        }
    }

    void addControls (float& y)
    {
        heading ("Combo boxes and text buttons", y);

        struct Combo
        {
            const char* label;
            int width;
            bool selected, enabled;
        };

        // Shows a chosen item, the placeholder text, a disabled box, and a 60 px box that is too
        // narrow for its text.
        const Combo combos[] = { { "preset chosen", 200, true, true },
                                 { "nothing chosen", 200, false, true },
                                 { "disabled", 200, true, false },
                                 { "60 px", 60, true, true } };
        float x = margin;

        for (const auto& c : combos)
        {
            auto box = std::make_unique<juce::ComboBox>();
            box->setLookAndFeel (&lookAndFeel);
            box->addItem ("Golden Hour", 1);
            box->addItem ("Twin Triode Crunch", 2);
            box->setTextWhenNothingSelected ("no preset");
            if (c.selected)
                box->setSelectedId (1, juce::dontSendNotification);
            box->setEnabled (c.enabled);
            // Boxes are placed at x 24, 244, 464 and 684, each 20 px after the previous one's
            // right edge.
            box->setBounds ((int) x, (int) y, c.width, 22);
            note (c.label, { x, y + 24.0f, (float) c.width, 12.0f }, centredFlag);
            addDemo (std::move (box), false);
            x += (float) c.width + 20.0f;
        }

        // 48 px leaves room for the 22 px box, its label at y + 24 and a gap.
        y += 48.0f;

        struct ButtonState
        {
            const char* label;
            juce::Button::ButtonState state;
            bool enabled, focused;
        };

        // Hover and press are set directly with setState, since nothing drives a mouse over the
        // off-screen controls.
        const ButtonState buttons[] = { { "normal", juce::Button::buttonNormal, true, false },
                                        { "hovered", juce::Button::buttonOver, true, false },
                                        { "pressed", juce::Button::buttonDown, true, false },
                                        { "disabled", juce::Button::buttonNormal, false, false },
                                        { "focused", juce::Button::buttonNormal, true, true } };
        x = margin;

        for (const auto& b : buttons)
        {
            auto button = std::make_unique<juce::TextButton> ("SAVE");
            button->setLookAndFeel (&lookAndFeel);
            button->setEnabled (b.enabled);
            button->setWantsKeyboardFocus (true);
            button->setBounds ((int) x, (int) y, 96, 24);
            note (b.label, { x, y + 26.0f, 96.0f, 12.0f }, centredFlag);

            // Joining the window resets a button to the state the mouse gives it: set ours after.
            auto& shown = *button;
            addDemo (std::move (button), b.focused);
            shown.setState (b.state);
            // After the five state buttons x is 24 + 5 * 112 = 584, where the height row
            // continues.
            x += 112.0f;
        }

        // Button heights 10, 20 and 40 px give fonts of 7, 9.2 and 13 px.
        for (int h : { 10, 20, 40 })
        {
            auto button = std::make_unique<juce::TextButton> ("DELETE");
            button->setLookAndFeel (&lookAndFeel);
            // Each button is centred on y + 20: the 40 px one starts at y, the 10 px one at y +
            // 15.
            button->setBounds ((int) x, (int) y + 20 - h / 2, 84, h);
            note ("h " + juce::String (h), { x, y + 42.0f, 84.0f, 12.0f }, centredFlag);
            addDemo (std::move (button), false);
            x += 96.0f;
        }

        // Leaves room for the 40 px button, its label at y + 42 and a gap.
        y += 56.0f;
    }

    // addAndMakeVisible makes the component a visible child of the off-screen window without
    // taking ownership; demos holds the only owning pointer, so the component lives as long as the
    // Specimen.
    void addDemo (std::unique_ptr<juce::Component> component, bool focused)
    {
        window.addAndMakeVisible (*component);
        demos.push_back ({ std::move (component), focused });
    }

    PedalLookAndFeel lookAndFeel;
    // The parent window for every live control: sheetWidth wide and 2000 px tall.
    zeqgrit::test::OffscreenWindow window { { 0, 0, sheetWidth, 2000 } };
    std::vector<TextItem> texts;
    // Rules are filled as solid lines; boxes are only outlined.
    std::vector<juce::Rectangle<float>> rules, boxes;
    std::vector<Demo> demos;
    int height = 0;
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // A given file name is taken relative to the working directory; without one, specimen.png goes
    // next to the executable.
    const auto out = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                              : juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                    .getSiblingFile ("specimen.png");

    juce::Image sheet;
    {
        Specimen specimen;
        const int h = specimen.getHeight();
        const int labelHeight = 28;
        // The image is twice the sheet width so the 2x copy fits; its height stacks a label band,
        // the 1x sheet, a second band and the 2x sheet: with h = 900 that is 28 + 900 + 28 + 1800
        // = 2756.
        sheet = juce::Image (juce::Image::RGB, 2 * sheetWidth, labelHeight + h + labelHeight + 2 * h, true);

        juce::Graphics g (sheet);
        // The ink fill shows through the label bands and beside the 1x copy, which takes only the
        // left half of the width.
        g.fillAll (colour (Palette::ink));

        for (int scale : { 1, 2 })
        {
            // The 1x copy starts below the first 28 px band; the 2x copy starts after both bands
            // and the 1x sheet, at 2 * 28 + h.
            const float top = scale == 1 ? (float) labelHeight : (float) (2 * labelHeight + h);
            TextPath label;
            makeSpacedTextPath (label, juce::String (scale) + "x", getPedalFont (14.0f, true),
                                { 8.0f, top - (float) labelHeight, 100.0f, (float) labelHeight }, 1.0f, left);
            fillAndOutline (label.path, g, colour (Palette::gold), 0.0f);

            g.saveState();
            g.addTransform (juce::AffineTransform::translation (0.0f, top));
            specimen.draw (g, (float) scale);
            g.restoreState();
        }
    }

    if (! zeqgrit::tools::writePng (sheet, out))
    {
        std::cerr << "could not write " << out.getFullPathName() << "\n";
        return 1;
    }

    std::cout << out.getFullPathName() << "\n";
    return 0;
}
