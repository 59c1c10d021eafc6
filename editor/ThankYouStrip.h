#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/TextPath.h"

#include <functional>

namespace zeqgrit
{
class UsageMeter;
}

namespace zeqgrit::pedal
{
/** The strip that thanks the user once five hours of audible audio have passed through the
    effect, counted over every instance and run. A click anywhere but on its close box opens the
    donation page; either way the strip then asks its owner to close it for good (onClose).
    The pedal panel holds it as PedalPanel::ThankYou. */
class ThankYou : public juce::Component
{
public:
    ThankYou();
    ~ThankYou() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The close box: a square of side min(14, 0.52 h) centred 0.95 of its side from the right
        edge, half way down. */
    juce::Rectangle<float> getCloseBoxBounds() const;

    /** Inside the close box: left and top edges in, right and bottom edges out. */
    bool isInCloseBox (juce::Point<float> position) const;

    /** True once the meter's total reaches five hours and the user has not been thanked yet;
        never while the meter has no sample rate. */
    static bool isDue (const UsageMeter& meter);

    std::function<void()> onClose;
    bool closeHover = false;
    TextPath text;

    /** Opens the page in the default browser. Tests replace it: they must not start a browser. */
    std::function<void (const juce::URL&)> openPage;

    static constexpr double thankYouSeconds = 5.0 * 60.0 * 60.0;
    static const char* const donationAddress;
    static const char* const message;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThankYou)
};
} // namespace zeqgrit::pedal
