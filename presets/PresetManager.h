#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/FactoryPreset.h"

class ZeqGritAudioProcessor;

namespace zeqgrit
{
/** Lists, loads, saves and deletes presets: the factory table built into the module and the
    user's preset files. Remembers the preset last loaded or saved and whether the automatable
    parameters or the capture have changed since. Message thread only.

    The operations that can fail empty `error` first, and on failure return false with a message
    for the user in it. */
class PresetManager
{
public:
    explicit PresetManager (ZeqGritAudioProcessor& owner);

    /** A factory preset when `name` is one of factoryNames, otherwise the user file of that name. */
    bool loadPreset (const juce::String& name, juce::String& error);

    /** Writes the present parameters and capture path as a user preset named sanitiseName (name). */
    bool savePreset (const juce::String& name, juce::String& error);

    /** Removes a user preset's file. */
    bool deletePreset (const juce::String& name, juce::String& error);

    /** Rebuilds userNames from the presets folder, sorted ignoring case. */
    void rescanUserPresets();

    /** Documents / "MorvellianTech" / "Zeq-Grit" / "Presets"; created (with its parents) when
        `create` is set and it is not already a folder. */
    static juce::File getPresetsFolder (bool create);

    /** The name a save uses: trimmed, stripped of characters file names may not hold, and cut to
        its first 96 characters. */
    static juce::String sanitiseName (const juce::String& name);

    /** A hash of the automatable parameters' normalised values (bit for bit) and the capture's path. */
    juce::uint64 fingerprint() const;

    /** Compares the fingerprint with the one taken at the last load or save; sets and returns `edited`. */
    bool updateEdited();

    /** Takes the present state as the unedited one. */
    void markClean();

    /** The built-in presets, built on first use and shared by every instance. */
    static const std::vector<FactoryPreset>& factoryPresets();

    /** Every automatable parameter to its default, then the record's values, then the capture
        cleared. An index outside the table only resets the parameters. */
    void applyFactoryPreset (int index);

    /** Every automatable parameter to its default, each in a gesture of its own. */
    void resetAllToDefaults();

    /** The automatable parameters, in layout order: what a preset stores and the fingerprint covers. */
    const juce::Array<juce::RangedAudioParameter*>& getListedParameters() const { return parameters; }

    static constexpr int maximumNameLength = 96;

    // Read by the preset box.
    juce::StringArray factoryNames;
    juce::StringArray userNames;
    juce::String currentName;   // the preset last loaded or saved; "" once it is deleted
    bool edited = false;        // as last found by updateEdited

private:
    bool loadUserPreset (const juce::String& name, juce::String& error);
    void applyCapture (const juce::String& storedPath, juce::String& error);

    juce::Array<juce::RangedAudioParameter*> parameters;
    ZeqGritAudioProcessor& processor;
    juce::uint64 cleanFingerprint = 0;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
} // namespace zeqgrit
