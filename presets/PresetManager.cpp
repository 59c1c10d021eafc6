#include "presets/PresetManager.h"
#include "presets/PresetFile.h"
#include "presets/PresetMessages.h"
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstring>

namespace zeqgrit
{
namespace
{
    // Not the usual FNV offset basis (a digit short of it), but the seed the stored fingerprints
    // were made with; changing it would change every fingerprint.
    constexpr juce::uint64 fingerprintSeed = 0x14650fb0739d0383ULL;
    constexpr juce::uint64 fingerprintPrime = 0x100000001b3ULL;

    // The framework's text hash (s * 101 + c over the characters), in 64 bits on every platform.
    juce::uint64 hashOf (const juce::String& text)
    {
        juce::uint64 result = 0;

        for (auto t = text.getCharPointer(); ! t.isEmpty();)
            result = result * 101 + (juce::uint64) t.getAndAdvance();

        return result;
    }

    // Each change in a gesture of its own, so a host records it as one automation step.
    void setNormalised (juce::RangedAudioParameter& parameter, float normalised)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }

    void setReal (juce::RangedAudioParameter& parameter, float value)
    {
        const auto& range = parameter.getNormalisableRange();
        setNormalised (parameter, range.convertTo0to1 (range.snapToLegalValue (value)));
    }

    float realFromNormalised (const juce::RangedAudioParameter& parameter, float normalised)
    {
        const auto& range = parameter.getNormalisableRange();
        return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
    }

    // A stored value as the parameter takes it. Anything that is not a finite number would go
    // through the range as NaN (or worse, an undefined conversion to float), so it counts as
    // absent; a huge finite one is limited to the range first, where snapping would put it anyway.
    float storedToReal (const juce::RangedAudioParameter& parameter, double stored)
    {
        if (! std::isfinite (stored))
            return realFromNormalised (parameter, parameter.getDefaultValue());

        const auto& range = parameter.getNormalisableRange();
        return (float) juce::jlimit ((double) range.start, (double) range.end, stored);
    }

    bool containsPathSeparator (const juce::String& name)
    {
        return name.containsChar ('/') || name.containsChar ('\\');
    }

    // The preset file of a name, built as a direct child of the folder: the framework's
    // getChildFile would take a name starting with "~" (or a drive letter on Windows) as a path
    // of its own.
    juce::File childPresetFile (const juce::File& folder, const juce::String& name)
    {
        return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name + PresetFile::extension);
    }

    // The file a caller-given name may touch, or an invalid File. Names come from the preset box
    // but also from whoever calls the manager, so a name is refused when it is a path rather
    // than a name: with a separator of either platform ("../x", "..\\x", "a/b") or resolving
    // anywhere but directly inside the folder.
    juce::File userPresetFile (const juce::String& name)
    {
        if (containsPathSeparator (name))
            return {};

        const auto folder = PresetManager::getPresetsFolder (false);
        const auto file = childPresetFile (folder, name);

        return file.getParentDirectory() == folder ? file : juce::File();
    }

    // The text after the last separator of either kind: a capture path in a preset may come from
    // another platform.
    juce::String fileNameOfStoredPath (const juce::String& storedPath)
    {
        return storedPath.substring (juce::jmax (storedPath.lastIndexOfChar ('/'), storedPath.lastIndexOfChar ('\\')) + 1);
    }
} // namespace

PresetManager::PresetManager (ZeqGritAudioProcessor& owner)
    : processor (owner)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->isAutomatable())
            parameters.add (ranged);

    for (const auto& preset : factoryPresets())
        factoryNames.add (preset.name);

    markClean();
}

juce::File PresetManager::getPresetsFolder (bool create)
{
    auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                      .getChildFile ("MorvellianTech")
                      .getChildFile ("Zeq-Grit")
                      .getChildFile ("Presets");

    if (create && ! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::String PresetManager::sanitiseName (const juce::String& name)
{
    // Trimming first: white space next to a removed character stays.
    return juce::File::createLegalFileName (name.trim()).substring (0, maximumNameLength);
}

bool PresetManager::loadPreset (const juce::String& name, juce::String& error)
{
    error = {};

    if (const auto factoryIndex = factoryNames.indexOf (name); factoryIndex >= 0)
        applyFactoryPreset (factoryIndex);
    else if (! loadUserPreset (name, error))
        return false;

    // Also after a capture that failed to load: the parameters were applied and the capture
    // cleared, so that is the state the preset box now shows as clean.
    currentName = name;
    markClean();
    return error.isEmpty();
}

bool PresetManager::loadUserPreset (const juce::String& name, juce::String& error)
{
    const auto file = userPresetFile (name);

    if (! file.existsAsFile())
    {
        error = PresetMessages::notInFolder (name, getPresetsFolder (false));
        rescanUserPresets();
        return false;
    }

    const auto contents = PresetFile::read (file);

    if (! contents.has_value())
    {
        error = PresetMessages::notAPreset (name);
        return false;
    }

    for (auto* parameter : parameters)
    {
        const auto stored = contents->values.find (parameter->getParameterID());

        setReal (*parameter, stored != contents->values.end()
                                 ? storedToReal (*parameter, stored->second)
                                 : realFromNormalised (*parameter, parameter->getDefaultValue()));
    }

    applyCapture (contents->namModel, error);
    return true;
}

void PresetManager::applyCapture (const juce::String& storedPath, juce::String& error)
{
    if (storedPath.isEmpty())
    {
        processor.clearNamModel();
        return;
    }

    // The capture that is already playing keeps playing, without the pause of a reload.
    if (storedPath == processor.captureHost.filePath)
        return;

    juce::String ignored;

    if (! processor.loadNamModel (CaptureHost::fileForStoredPath (storedPath), ignored))
    {
        processor.clearNamModel();
        error = PresetMessages::captureGone (fileNameOfStoredPath (storedPath));
    }
}

bool PresetManager::savePreset (const juce::String& name, juce::String& error)
{
    error = {};
    const auto clean = sanitiseName (name);

    if (clean.isEmpty())
    {
        error = PresetMessages::needsName();
        return false;
    }

    if (factoryNames.contains (clean))
    {
        error = PresetMessages::isFactoryPreset (clean);
        return false;
    }

    std::vector<PresetFile::StoredValue> values;
    values.reserve ((size_t) parameters.size());

    for (const auto* parameter : parameters)
        values.push_back ({ parameter->getParameterID(), realFromNormalised (*parameter, parameter->getValue()) });

    const auto& capture = processor.captureHost;
    const auto xml = PresetFile::createXml (clean, values, capture.loaded.load() ? capture.filePath : juce::String());

    // A clean name holds no separator, so it always names a direct child of the folder.
    const auto file = childPresetFile (getPresetsFolder (true), clean);

    if (! PresetFile::write (*xml, file))
    {
        error = PresetMessages::couldNotWrite (file);
        return false;
    }

    rescanUserPresets();
    currentName = clean;
    markClean();
    return true;
}

bool PresetManager::deletePreset (const juce::String& name, juce::String& error)
{
    error = {};

    if (factoryNames.contains (name))
    {
        error = PresetMessages::factoryCannotBeDeleted();
        return false;
    }

    const auto file = userPresetFile (name);

    if (! file.existsAsFile())
    {
        error = PresetMessages::alreadyGone (name);
        rescanUserPresets();
        return false;
    }

    if (! file.deleteFile())
    {
        error = PresetMessages::couldNotDelete (file);
        return false;
    }

    rescanUserPresets();

    if (currentName == name)
        currentName = {};

    return true;
}

void PresetManager::rescanUserPresets()
{
    userNames.clear();
    const auto folder = getPresetsFolder (false);

    if (! folder.isDirectory())
        return;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, PresetFile::wildcard))
    {
        // Only names that can be loaded and deleted again are listed (on Linux a file name may
        // hold a backslash, which a preset name may not).
        const auto name = file.getFileNameWithoutExtension();

        if (userPresetFile (name) != juce::File())
            userNames.add (name);
    }

    userNames.sort (true);
}

juce::uint64 PresetManager::fingerprint() const
{
    auto mix = [] (juce::uint64 h, juce::uint64 value) { return (h ^ value) * fingerprintPrime; };
    auto h = fingerprintSeed;

    for (const auto* parameter : parameters)
    {
        const auto normalised = parameter->getValue();
        juce::uint32 bits = 0;
        std::memcpy (&bits, &normalised, sizeof (bits));
        h = mix (h, bits);
    }

    return mix (h, hashOf (processor.captureHost.filePath));
}

bool PresetManager::updateEdited()
{
    edited = fingerprint() != cleanFingerprint;
    return edited;
}

void PresetManager::markClean()
{
    cleanFingerprint = fingerprint();
    edited = false;
}

void PresetManager::resetAllToDefaults()
{
    for (auto* parameter : parameters)
        setNormalised (*parameter, parameter->getDefaultValue());
}

void PresetManager::applyFactoryPreset (int index)
{
    resetAllToDefaults();

    const auto& table = factoryPresets();

    if (! juce::isPositiveAndBelow (index, (int) table.size()))
        return;

    for (const auto& [parameterID, value] : table[(size_t) index].values)
        if (auto* parameter = processor.parameters.getParameter (parameterID))
            setReal (*parameter, value);

    // A factory preset never keeps a capture.
    processor.clearNamModel();
}
} // namespace zeqgrit
