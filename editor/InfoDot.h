#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zeqgrit::pedal
{
/** The round "i" button at the top right of the face that opens the help overlay. It acts on
    every release, wherever it happens. The pedal panel holds it as PedalPanel::InfoDot. */
class InfoDot : public juce::Component
{
public:
    InfoDot();
    ~InfoDot() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;
    bool hover = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoDot)
};
} // namespace zeqgrit::pedal
