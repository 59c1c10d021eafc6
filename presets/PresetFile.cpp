#include "presets/PresetFile.h"
#include "plugin/UntrustedXml.h"

#include <filesystem>

namespace zeqgrit::PresetFile
{
namespace
{
    // Anything but a regular file (a pipe, a device) could block the message thread forever once
    // opened, and would not be a preset anyway.
    bool isRegularFile (const juce::File& file)
    {
        // u8path throws for text it cannot convert (on Windows, a name holding a lone UTF-16
        // surrogate): such a file is not a preset we can read, and nothing may throw out of a load.
        try
        {
            std::error_code ec;
            return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toRawUTF8()), ec);
        }
        catch (...)
        {
            return false;
        }
    }

    std::optional<juce::String> readBoundedText (const juce::File& file)
    {
        if (! isRegularFile (file) || file.getSize() > (juce::int64) maximumDocumentBytes)
            return std::nullopt;

        juce::FileInputStream in (file);

        if (! in.openedOk())
            return std::nullopt;

        // The file may have grown since its size was read: never take in more than the limit.
        juce::MemoryBlock bytes;
        in.readIntoMemoryBlock (bytes, (juce::pointer_sized_int) (maximumDocumentBytes + 1));

        if (bytes.getSize() > maximumDocumentBytes)
            return std::nullopt;

        return juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    }
} // namespace

std::unique_ptr<juce::XmlElement> createXml (const juce::String& name,
                                             const std::vector<StoredValue>& values,
                                             const juce::String& namModel)
{
    auto xml = std::make_unique<juce::XmlElement> (rootTag);
    xml->setAttribute (nameAttribute, name);
    xml->setAttribute (versionAttribute, formatVersion);

    for (const auto& stored : values)
    {
        auto* param = xml->createNewChildElement (paramTag);
        param->setAttribute (idAttribute, stored.id);
        // The double overload writes the framework's shortest round-trip text ("35.0", "0.5").
        param->setAttribute (valueAttribute, (double) stored.value);
    }

    if (namModel.isNotEmpty())
        xml->setAttribute (namModelAttribute, namModel);

    return xml;
}

bool write (const juce::XmlElement& xml, const juce::File& file)
{
    return xml.writeTo (file);
}

std::optional<Contents> parse (const juce::String& text)
{
    const auto xml = parseUntrustedXml (text, maximumDocumentBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return std::nullopt;

    Contents contents;

    for (const auto* child : xml->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (paramTag))
            contents.values[child->getStringAttribute (idAttribute)] = child->getDoubleAttribute (valueAttribute, 0.0);

    contents.namModel = xml->getStringAttribute (namModelAttribute);
    return contents;
}

std::optional<Contents> read (const juce::File& file)
{
    if (const auto text = readBoundedText (file))
        return parse (*text);

    return std::nullopt;
}
} // namespace zeqgrit::PresetFile
