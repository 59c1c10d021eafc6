#pragma once

#include <juce_core/juce_core.h>

// Every text the preset manager shows the user. The preset box prints them as they are, so their
// wording (quotes included) is part of the interface.
namespace zeqgrit::PresetMessages
{
inline juce::String quoted (const juce::String& name) { return "\"" + name + "\""; }

inline juce::String notInFolder (const juce::String& name, const juce::File& folder)
{
    return quoted (name) + " is not in " + folder.getFullPathName();
}

inline juce::String notAPreset (const juce::String& name) { return quoted (name) + " is not a Zeq-Grit preset."; }

inline juce::String captureGone (const juce::String& captureFileName)
{
    return "Loaded, but the capture it names is gone: " + captureFileName;
}

inline juce::String needsName() { return "A preset needs a name."; }

inline juce::String isFactoryPreset (const juce::String& name)
{
    return quoted (name) + " is a factory preset. Choose another name.";
}

inline juce::String couldNotWrite (const juce::File& file) { return "Could not write " + file.getFullPathName(); }

inline juce::String factoryCannotBeDeleted() { return "Factory presets cannot be deleted."; }

inline juce::String alreadyGone (const juce::String& name) { return quoted (name) + " is already gone."; }

inline juce::String couldNotDelete (const juce::File& file) { return "Could not delete " + file.getFullPathName(); }
} // namespace zeqgrit::PresetMessages
