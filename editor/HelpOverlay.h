#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/HelpTable.h"
#include "editor/TextPath.h"

#include <functional>
#include <memory>
#include <vector>

namespace zeqgrit::pedal
{
class PedalLookAndFeel;

/** The help overlay: a dark sheet over the whole face with a scrolling list under "WHAT
    EVERYTHING DOES", one row per control of the help table, each with a live copy of the
    control (bound to its parameter, but not operable) beside its name and description. It asks
    its owner to dismiss it (onDismiss) on a click outside its inner box or on its close box, or
    on Escape; it never hides itself. */
class HelpPanel : public juce::Component
{
public:
    /** One row: the live demo control on the left, the title and description on the right. */
    class Entry : public juce::Component
    {
    public:
        Entry (juce::AudioProcessorValueTreeState& state, PedalLookAndFeel& pedalLookAndFeel, const HelpTopic& topic);
        ~Entry() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::String paramId;
        int kind = 0;
        std::unique_ptr<juce::Component> demo;
        juce::String title;
        juce::String text;
        TextPath titlePath;
        TextPath textPath;

        // The demo column's width; the separator starts at its right edge.
        static constexpr int demoColumn = 148;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Entry)
    };

    HelpPanel (juce::AudioProcessorValueTreeState& state, PedalLookAndFeel& pedalLookAndFeel);
    ~HelpPanel() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    /** Keeps Tab and Shift-Tab going round the overlay and what inside it takes the focus: the
        face's controls stay under the open overlay and must not take keys it cannot show. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    /** Steps the demo switches' animations toward their parameters; the owner calls it on each
        tick while the overlay is shown. */
    void tick();

    /** The sheet's inner box: inset on every side, empty when the overlay is too small. */
    juce::Rectangle<float> getInnerBox() const;

    std::function<void()> onDismiss;
    juce::Viewport viewport { juce::String() };
    juce::Component content;
    std::vector<std::unique_ptr<Entry>> entries;
    TextPath headingPath;
    TextPath hintPath;
    juce::Rectangle<float> closeBox;
    bool closeHover = false;

    static constexpr int rowHeight = 92;
    static constexpr float innerInset = 46.0f;

private:
    void repaintCloseBox();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpPanel)
};
} // namespace zeqgrit::pedal
