#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

// The user preset file: one XML document per preset, "<name>.zeqgrit" in the presets folder.
namespace zeqgrit::PresetFile
{
inline constexpr const char* extension = ".zeqgrit";
inline constexpr const char* wildcard = "*.zeqgrit";

inline constexpr const char* rootTag = "ZeqGritPreset";
inline constexpr const char* nameAttribute = "name";
inline constexpr const char* versionAttribute = "version";
inline constexpr const char* formatVersion = "1";
inline constexpr const char* namModelAttribute = "namModel";
inline constexpr const char* paramTag = "PARAM";
inline constexpr const char* idAttribute = "id";
inline constexpr const char* valueAttribute = "value";

struct StoredValue
{
    juce::String id;
    float value;
};

/** The document as saved: the root with "name", "version" and (when `namModel` is not empty)
    "namModel", and one "PARAM" per value in the given order. Values are written as doubles, so a
    float without a short decimal form shows the further digits of its widening. */
std::unique_ptr<juce::XmlElement> createXml (const juce::String& name,
                                             const std::vector<StoredValue>& values,
                                             const juce::String& namModel);

/** Writes the document with the framework's default text format (declaration, an empty line,
    CR LF, two-space indentation), through a temporary file that then replaces `file`. */
bool write (const juce::XmlElement& xml, const juce::File& file);

/** What a preset file holds: each "PARAM"'s value by ID (a later duplicate wins; a missing or
    non-numeric "value" reads 0) and the capture path ("" when none). */
struct Contents
{
    std::map<juce::String, double> values;
    juce::String namModel;
};

/** Reads a preset from its text. Empty when the text is refused (too long, or with a document type
    definition), does not parse, or its root is not a preset's (tags compared ignoring case). */
std::optional<Contents> parse (const juce::String& text);

/** Reads a preset file. Preset files travel between people, so only a regular file no longer than
    maximumDocumentBytes is read at all; anything else is empty, as is a file that parse refuses. */
std::optional<Contents> read (const juce::File& file);
} // namespace zeqgrit::PresetFile
