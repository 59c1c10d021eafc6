// The host state: the parameter tree as XML in the framework's binary framing, and its restore
// with the migration of older states, the test switches turned off and the capture reloaded.

#include "plugin/PluginProcessor.h"
#include "plugin/ParameterIDs.h"
#include "plugin/ParameterLayout.h"
#include "plugin/UntrustedXml.h"

namespace id = zeqgrit::ParamIDs;

namespace
{
constexpr const char* namModelProperty = "namModel";
constexpr const char* samplesFolderProperty = "samplesFolder";
constexpr const char* paramTag = "PARAM";
constexpr const char* paramIdAttribute = "id";
constexpr const char* paramValueAttribute = "value";

// The framework's chunk framing: "VC2!", a 32-bit little-endian text length, the UTF-8 text.
constexpr juce::uint32 chunkMagic = 0x21324356;
constexpr int chunkHeaderBytes = 8;

std::unique_ptr<juce::XmlElement> unframeState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= chunkHeaderBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != chunkMagic)
        return nullptr;

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (textLength <= 0)
        return nullptr;

    const auto available = juce::jmin (textLength, sizeInBytes - chunkHeaderBytes);

    if ((size_t) available > zeqgrit::maximumDocumentBytes)
        return nullptr;

    return zeqgrit::parseUntrustedXml (juce::String::fromUTF8 (bytes + chunkHeaderBytes, available),
                                       zeqgrit::maximumDocumentBytes);
}

// A stored value that is not a finite number must not reach a parameter: without its "value" the
// framework gives the parameter its default.
void dropNonFiniteValues (juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        if (child.hasType (paramTag) && child.hasProperty (paramValueAttribute)
            && ! std::isfinite ((float) child.getProperty (paramValueAttribute)))
            child.removeProperty (paramValueAttribute, nullptr);
    }
}
} // namespace

// The framework gives a parameter that has no child in a restored tree its default; a state from
// an older version, which lacks the newer parameters, should leave them as they are instead.
void ZeqGritAudioProcessor::keepValuesOfUnstoredParameters (juce::ValueTree& tree) const
{
    for (auto* p : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (ranged == nullptr || tree.getChildWithProperty (paramIdAttribute, ranged->getParameterID()).isValid())
            continue;

        juce::ValueTree child (paramTag);
        child.setProperty (paramIdAttribute, ranged->getParameterID(), nullptr);
        child.setProperty (paramValueAttribute, ranged->convertFrom0to1 (ranged->getValue()), nullptr);
        tree.appendChild (child, nullptr);
    }
}

bool ZeqGritAudioProcessor::findStoredParameterValue (const juce::ValueTree& tree, const juce::String& parameterID, float& value)
{
    for (const auto& child : tree)
    {
        if (child.hasType (paramTag) && child.getProperty (paramIdAttribute).toString() == parameterID)
        {
            value = (float) (double) child.getProperty (paramValueAttribute, 0.0);
            return true;
        }
    }

    return false;
}

void ZeqGritAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ZeqGritAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = unframeState (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return;

    dropNonFiniteValues (tree);

    float asymmetry = 0.0f, polarity = 0.0f;
    const bool hasAsymmetry = findStoredParameterValue (tree, id::legacyAsymmetry, asymmetry);
    const bool hasPolarity = findStoredParameterValue (tree, id::polarity, polarity);

    keepValuesOfUnstoredParameters (tree);

    parameters.replaceState (tree);

    if (hasAsymmetry && ! hasPolarity && std::isfinite (asymmetry))
    {
        if (auto* p = parameters.getParameter (id::polarity))
            p->setValueNotifyingHost (p->convertTo0to1 (asymmetry * zeqgrit::phiInverse));
    }

    for (const auto* switchedOff : { id::tone, id::sample, id::chordTest, id::bypass })
        if (auto* p = parameters.getParameter (switchedOff))
            p->setValueNotifyingHost (0.0f);

    samplesFolder = tree.getProperty (samplesFolderProperty).toString();
    namModelPath = tree.getProperty (namModelProperty).toString();

    if (namModelPath.isNotEmpty())
    {
        juce::String ignoredError;

        if (! captureHost.load (zeqgrit::CaptureHost::fileForStoredPath (namModelPath), ignoredError))
            captureHost.clear();
    }
    else
    {
        captureHost.clear();
    }
}

void ZeqGritAudioProcessor::clearNamModel()
{
    captureHost.clear();
    namModelPath = {};
    parameters.state.setProperty (namModelProperty, juce::String(), nullptr);
}

bool ZeqGritAudioProcessor::loadNamModel (const juce::File& file, juce::String& error)
{
    if (! captureHost.load (file, error))
        return false;

    namModelPath = file.getFullPathName();
    parameters.state.setProperty (namModelProperty, namModelPath, nullptr);
    return true;
}
