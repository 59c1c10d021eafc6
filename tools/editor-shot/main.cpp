// Renders the effect's editor as a host would open it, headless, into PNG files.

#include "tools/common/ToolSupport.h"
#include "editor/PedalPanel.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A second of a low E power chord at about -14 dBFS, so that the eye shows a signal.
void playTestSignal (ZeqGritAudioProcessor& processor)
{
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const double notes[] = { 82.41, 123.47, 164.81 };
    double time = 0.0;

    for (int block = 0; block < (int) (sampleRate / blockSize); ++block)
    {
        for (int i = 0; i < blockSize; ++i, time += 1.0 / sampleRate)
        {
            double v = 0.0;

            for (const double f : notes)
                v += 0.065 * std::sin (juce::MathConstants<double>::twoPi * f * time);

            buffer.setSample (0, i, (float) v);
            buffer.setSample (1, i, (float) v);
        }

        processor.processBlock (buffer, midi);
    }
}

using zeqgrit::tools::writePng;

int render (const juce::File& folder)
{
    ZeqGritAudioProcessor processor;
    playTestSignal (processor);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* pedal = dynamic_cast<ZeqGritAudioProcessorEditor*> (editor.get());

    if (pedal == nullptr || pedal->pedalPanel == nullptr)
    {
        std::cerr << "the processor did not make the pedal editor\n";
        return 1;
    }

    // Let the eye and the switches settle as the editor's timer would.
    for (int i = 0; i < 90; ++i)
        pedal->timerCallback();

    int result = 0;
    const auto shoot = [&] (const char* name, float scale)
    {
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
        const auto file = folder.getChildFile (name);

        if (writePng (image, file))
        {
            std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
        }
        else
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            result = 1;
        }
    };

    shoot ("editor.png", 1.0f);
    shoot ("editor-2x.png", 2.0f);

    // The same editor on a display of scale 2, as the window system would paint it there: the
    // layer and the image set follow the display, so the face is as crisp as its controls.
    pedal->displayScaleSource = [] { return 2.0f; };
    pedal->updatePanelDensity();
    shoot ("editor-display2x.png", 2.0f);
    pedal->displayScaleSource = nullptr;
    pedal->updatePanelDensity();

    pedal->pedalPanel->showHelp();
    shoot ("editor-help.png", 1.0f);

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    processor.releaseResources();
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    const zeqgrit::tools::TemporaryHome home;

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;

        const auto folder = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                     : juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
        folder.createDirectory();
        result = render (folder);
    }

    return result;
}
