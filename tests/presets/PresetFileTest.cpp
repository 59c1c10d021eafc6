/*
 * Checks PresetFile's writer and reader on their own, without a processor. The writer's value
 * text, its wrapping of the root attributes and its omission of an empty capture are read back
 * from the created XML. Parsing is checked on mixed-case tags, exact-case attributes, duplicates,
 * missing or bad values, and documents that must be refused.
 */
#include "presets/PresetFile.h"

#include <gtest/gtest.h>

namespace
{
namespace PresetFile = zeqgrit::PresetFile;

// Builds a one-parameter document and returns the value attribute of its first child, exactly as
// it would be written.
juce::String valueTextOf (float value)
{
    const auto xml = PresetFile::createXml ("x", { { "drive", value } }, {});
    return xml->getChildElement (0)->getStringAttribute ("value");
}

juce::StringArray linesOf (const juce::XmlElement& xml)
{
    juce::StringArray lines;
    lines.addLines (xml.toString());
    return lines;
}

// A float is widened to double, so 0.3f writes as its exact float value, 0.300000011920929; whole
// numbers keep ".0".
TEST (PresetFileFormat, WritesValuesInTheFrameworksShortestDoubleForm)
{
    struct Case { float value; const char* text; };
    const Case cases[] = {
        { 35.0f, "35.0" },
        { -6.0f, "-6.0" },
        { 0.0f, "0.0" },
        { 0.5f, "0.5" },
        { 0.3f, "0.300000011920929" },
        { 12.38f, "12.38000011444092" },
        { 0.618034f, "0.6180340051651001" },
        { 1.0e-6f, "9.999999974752427e-7" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (valueTextOf (c.value), c.text) << c.value;
}

// The count covers only the attributes on the current line, from the space before "name": a
// 40-byte name gives 48 bytes, plus 12 for version makes 60, not over 60, so namModel stays; 41
// gives 61 and wraps before namModel; 53 gives 61 after name alone and wraps before version.
TEST (PresetFileFormat, WrapsTheRootsAttributesOnceALineTakesMoreThanSixtyBytes)
{
    const juce::String capture ("/captures/amp.nam");
    // Fourteen spaces is the width of "<ZeqGritPreset", so wrapped attributes line up under the
    // first one.
    const juce::String indent (juce::String::repeatedString (" ", 14));

    struct Case { juce::String name; int writtenBytes; };
    const Case cases[] = {
        { juce::String::repeatedString ("n", 40), 40 },
        { juce::String::repeatedString ("n", 41), 41 },
        { juce::String::repeatedString ("n", 36) + "&", 41 },   // the escaped text is what counts
        { juce::String::repeatedString ("n", 52), 52 },
        { juce::String::repeatedString ("n", 53), 53 },
    };

    for (const auto& c : cases)
    {
        const auto xml = PresetFile::createXml (c.name, {}, capture);
        const auto lines = linesOf (*xml);
        // Escaping "&" adds four bytes: 36 letters and "&amp;" make 41.
        const auto written = c.name.replace ("&", "&amp;");
        ASSERT_EQ (written.getNumBytesAsUTF8(), (size_t) c.writtenBytes);

        SCOPED_TRACE (c.writtenBytes);
        EXPECT_EQ (lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        EXPECT_EQ (lines[1], "");

        if (c.writtenBytes < 41)
        {
            EXPECT_EQ (lines[2], "<ZeqGritPreset name=\"" + written + "\" version=\"1\" namModel=\"" + capture + "\"/>");
        }
        else if (c.writtenBytes < 53)
        {
            EXPECT_EQ (lines[2], "<ZeqGritPreset name=\"" + written + "\" version=\"1\"");
            EXPECT_EQ (lines[3], indent + " namModel=\"" + capture + "\"/>");
        }
        else
        {
            EXPECT_EQ (lines[2], "<ZeqGritPreset name=\"" + written + "\"");
            EXPECT_EQ (lines[3], indent + " version=\"1\" namModel=\"" + capture + "\"/>");
        }
    }
}

TEST (PresetFileFormat, WritesNoCaptureAttributeWithoutACapture)
{
    const auto xml = PresetFile::createXml ("Warm", { { "drive", 1.0f } }, {});
    EXPECT_FALSE (xml->hasAttribute ("namModel"));
}

// Tag names match in any case, but attribute names must match exactly; an element with another tag
// name is skipped.
TEST (PresetFileFormat, ReadsTagsWithoutRegardToCaseButAttributesExactly)
{
    const auto contents = PresetFile::parse (
        "<zeqgritpreset namModel=\"/c/amp.nam\" NAMMODEL=\"/c/other.nam\">"
        "<PARAM id=\"drive\" value=\"10\"/>"
        "<param id=\"bias\" value=\"0.25\"/>"
        "<Param id=\"sag\"/>"
        "<PARAM ID=\"volume\" value=\"-3\"/>"
        "<PARAM id=\"mix\" VALUE=\"0.5\"/>"
        "<PARAM id=\"octave\" value=\"lots\"/>"
        "<other id=\"drift\" value=\"0.9\"/>"
        "<PARAM id=\"drive\" value=\"20\"/>"
        "</zeqgritpreset>");

    ASSERT_TRUE (contents.has_value());
    EXPECT_EQ (contents->namModel, "/c/amp.nam");

    // The "ID" element still yields an entry, keyed by the empty string.
    const std::map<juce::String, double> expected {
        { "drive", 20.0 },   // a later duplicate wins
        { "bias", 0.25 },
        { "sag", 0.0 },      // no "value" reads 0
        { "", -3.0 },        // "ID" is not "id"
        { "mix", 0.0 },      // "VALUE" is not "value"
        { "octave", 0.0 },   // not a number reads 0
    };
    EXPECT_EQ (contents->values, expected);
}

// Empty text, non-XML, a different root tag and any DOCTYPE, even one without definitions, are all
// refused, while a bare empty root is accepted.
TEST (PresetFileFormat, RefusesWhatIsNotAPreset)
{
    const char* texts[] = {
        "",
        "not xml at all",
        "<state><PARAM id=\"drive\" value=\"1\"/></state>",
        "<?xml version=\"1.0\"?><!DOCTYPE ZeqGritPreset><ZeqGritPreset/>",
    };

    for (const auto* text : texts)
        EXPECT_FALSE (PresetFile::parse (text).has_value()) << text;

    EXPECT_TRUE (PresetFile::parse ("<ZeqGritPreset/>").has_value());
}
} // namespace
