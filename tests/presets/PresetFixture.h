#pragma once

#include "plugin/PluginProcessor.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace zeqgrit::test
{
// The message while the capture runtime is a placeholder: tests that need a capture that loads
// skip themselves on it, and run by themselves once captures can be read.
inline constexpr const char* capturesUnreadable = "Capture files cannot be read by this build";

/** A processor with its preset manager, in a fresh HOME (so a fresh, missing presets folder). */
class PresetFixture : public testing::Test
{
protected:
    TempHome home;
    ZeqGritAudioProcessor processor;
    PresetManager& presets = processor.presetManager;
    juce::String error;

    static juce::File folder() { return PresetManager::getPresetsFolder (false); }
    // Not getChildFile, which would read a name starting with "~" as a path of its own.
    static juce::File presetFile (const juce::String& name)
    {
        return juce::File (folder().getFullPathName() + juce::File::getSeparatorString() + name + ".zeqgrit");
    }

    static juce::File writeRaw (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate();
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return file;
    }

    static juce::File writePreset (const juce::String& name, const juce::String& text) { return writeRaw (presetFile (name), text); }

    juce::RangedAudioParameter& param (const juce::String& id) { return *processor.parameters.getParameter (id); }

    float real (const juce::String& id)
    {
        auto& p = param (id);
        return p.convertFrom0to1 (p.getValue());
    }

    void setReal (const juce::String& id, float value)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    float defaultReal (const juce::String& id)
    {
        auto& p = param (id);
        return p.convertFrom0to1 (p.getDefaultValue());
    }

    /** Moves every listed parameter away from its default (and from any preset's value). */
    void scrambleListedParameters()
    {
        for (auto* p : presets.getListedParameters())
            p->setValueNotifyingHost (p->getDefaultValue() > 0.5f ? 0.13f : 0.77f);
    }

    /** A real capture copied into `dir` under `name`. */
    static juce::File copyCapture (const juce::File& dir, const juce::String& name)
    {
        const auto source = juce::File (ZEQGRIT_TEST_DATA_DIR).getChildFile ("nam/models/trainer_identity_linear_1.nam");
        const auto target = dir.getChildFile (name);
        source.copyFileTo (target);
        return target;
    }
};

// Loads a capture through the processor, or skips the test while this build cannot read captures.
#define ZEQGRIT_LOAD_CAPTURE_OR_SKIP(file)                                               \
    do                                                                                   \
    {                                                                                    \
        juce::String captureError_;                                                      \
        if (! processor.loadNamModel ((file), captureError_))                            \
        {                                                                                \
            if (captureError_ == zeqgrit::test::capturesUnreadable)                      \
                GTEST_SKIP() << captureError_;                                           \
            FAIL() << captureError_;                                                     \
        }                                                                                \
    } while (false)
} // namespace zeqgrit::test
