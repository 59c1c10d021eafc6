// Preset files and names come from other people: none of them may reach outside the presets
// folder, hang the parser, make it read other files, or put a non-number into a parameter.

#include "PresetFixture.h"

#include "plugin/ParameterIDs.h"
#include "plugin/UntrustedXml.h"

#if JUCE_LINUX || JUCE_MAC
 #include <sys/stat.h>
#endif

namespace
{
using zeqgrit::test::PresetFixture;
namespace id = zeqgrit::ParamIDs;

constexpr const char* victimPreset = "<ZeqGritPreset><PARAM id=\"drive\" value=\"33\"/></ZeqGritPreset>";

class HostilePresetTest : public PresetFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (presets.savePreset ("Kept", error));
        setReal (id::drive, 7.0f);
    }

    // A refused file leaves everything as it was.
    void expectNothingChanged()
    {
        EXPECT_FLOAT_EQ (real (id::drive), 7.0f);
        EXPECT_EQ (presets.currentName, "Kept");
    }

    zeqgrit::test::TempFolder elsewhere;
};

TEST_F (HostilePresetTest, NamesThatArePathsNeverLeaveThePresetsFolder)
{
    const auto besideFolder = writeRaw (folder().getSiblingFile ("victim.zeqgrit"), victimPreset);
    const auto atHome = writeRaw (home.folder().getChildFile ("victim.zeqgrit"), victimPreset);
    const auto farAway = writeRaw (elsewhere.file ("victim.zeqgrit"), victimPreset);
    const auto folderPath = folder().getFullPathName();

    // Where a backslash is no separator it can name a file inside the folder; such a name is
    // still refused (it is a path elsewhere) and so never listed.
    const auto backslashed = writeRaw (folder().getChildFile ("..\\victim.zeqgrit"), victimPreset);

    const juce::String names[] = {
        "../victim",
        "..\\victim",
        "./../victim",
        "sub/../../victim",
        farAway.getFullPathName().dropLastCharacters (8),
        "~/victim",
        "..",
    };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (presets.loadPreset (name, error));
        EXPECT_EQ (error, "\"" + name + "\" is not in " + folderPath);
        expectNothingChanged();

        EXPECT_FALSE (presets.deletePreset (name, error));
        EXPECT_EQ (error, "\"" + name + "\" is already gone.");
    }

    presets.rescanUserPresets();
    EXPECT_EQ (presets.userNames, juce::StringArray ("Kept"));
    EXPECT_TRUE (backslashed.existsAsFile());
    EXPECT_TRUE (besideFolder.existsAsFile());
    EXPECT_TRUE (atHome.existsAsFile());
    EXPECT_TRUE (farAway.existsAsFile());
}

TEST_F (HostilePresetTest, ANameStartingWithATildeIsAnOrdinaryName)
{
    // The framework reads "~name" as another user's home folder; a preset name must not be.
    setReal (id::drive, 3.0f);
    ASSERT_TRUE (presets.savePreset ("~root", error)) << error;
    EXPECT_TRUE (presetFile ("~root").existsAsFile());
    EXPECT_TRUE (presets.userNames.contains ("~root"));

    setReal (id::drive, 9.0f);
    ASSERT_TRUE (presets.loadPreset ("~root", error)) << error;
    EXPECT_FLOAT_EQ (real (id::drive), 3.0f);
    ASSERT_TRUE (presets.deletePreset ("~root", error)) << error;
    EXPECT_FALSE (presetFile ("~root").exists());
}

TEST_F (HostilePresetTest, FilesWithDefinitionsOrBeyondTheSizeLimitAreNotPresets)
{
    const auto secret = writeRaw (elsewhere.file ("secret.txt"), "35");
    const auto secretPath = secret.getFullPathName();

    juce::String bomb ("<?xml version=\"1.0\"?>\n<!DOCTYPE ZeqGritPreset [\n  <!ENTITY lol0 \"lol\">\n");
    for (int level = 1; level <= 12; ++level)
        bomb << "  <!ENTITY lol" << level << " \"" << juce::String::repeatedString ("&lol" + juce::String (level - 1) + ";", 10) << "\">\n";
    bomb << "]>\n<ZeqGritPreset><PARAM id=\"drive\" value=\"&lol12;\"/></ZeqGritPreset>\n";

    const juce::String body ("<ZeqGritPreset><PARAM id=\"drive\" value=\"35\"/></ZeqGritPreset>");
    const auto padding = [&body] (size_t totalBytes)
    {
        return "<!--" + juce::String::repeatedString ("x", (int) (totalBytes - (size_t) body.length() - 7)) + "-->";
    };

    struct Case { const char* what; juce::String text; };
    const Case cases[] = {
        { "nested entities", bomb },
        { "external entity", "<!DOCTYPE ZeqGritPreset [<!ENTITY secret SYSTEM \"" + secretPath + "\">]>"
                             "<ZeqGritPreset><PARAM id=\"drive\" value=\"&secret;\"/></ZeqGritPreset>" },
        { "external definition", "<!DOCTYPE ZeqGritPreset SYSTEM \"" + secretPath + "\"><ZeqGritPreset/>" },
        { "lower-case definition", "<!doctype ZeqGritPreset [<!entity x \"35\">]><ZeqGritPreset/>" },
        { "over the size limit", padding (zeqgrit::maximumDocumentBytes + 1) + body },
        // The framework's parser recurses per level: this would overflow the stack.
        { "deeply nested elements", "<ZeqGritPreset>" + juce::String::repeatedString ("<a>", 100000)
                                    + juce::String::repeatedString ("</a>", 100000)
                                    + "<PARAM id=\"drive\" value=\"35\"/></ZeqGritPreset>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        writePreset ("Hostile", c.text);
        EXPECT_FALSE (presets.loadPreset ("Hostile", error));
        EXPECT_EQ (error, "\"Hostile\" is not a Zeq-Grit preset.");
        expectNothingChanged();
    }

    // The limit is the limit: a file of exactly that size still loads.
    writePreset ("Padded", padding (zeqgrit::maximumDocumentBytes) + body);
    ASSERT_EQ (presetFile ("Padded").getSize(), (juce::int64) zeqgrit::maximumDocumentBytes);
    EXPECT_TRUE (presets.loadPreset ("Padded", error)) << error;
    EXPECT_FLOAT_EQ (real (id::drive), 35.0f);
}

#if JUCE_LINUX || JUCE_MAC
TEST_F (HostilePresetTest, AFileThatIsNoRegularFileIsNeverOpened)
{
    // Opening a pipe for reading would wait for a writer forever.
    ASSERT_EQ (::mkfifo (presetFile ("Pipe").getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (presets.loadPreset ("Pipe", error));
    EXPECT_EQ (error, "\"Pipe\" is not a Zeq-Grit preset.");
    expectNothingChanged();
}
#endif

TEST_F (HostilePresetTest, AValueThatIsNotAFiniteNumberGivesTheDefault)
{
    struct Case { const char* text; float expected; };
    const Case cases[] = {
        { "nan", 12.38f },
        { "NaN", 12.38f },
        { "inf", 12.38f },
        { "-inf", 12.38f },
        { "1e999", 12.38f },
        { "-1e999", 12.38f },
        { "1e300", 40.0f },     // finite: limited to the range like any large value
        { "-1e300", 0.0f },
        { "3.4e38", 40.0f },
        { "  17.5  ", 17.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        setReal (id::drive, 7.0f);
        writePreset ("Odd", juce::String ("<ZeqGritPreset><PARAM id=\"drive\" value=\"") + c.text + "\"/></ZeqGritPreset>");

        ASSERT_TRUE (presets.loadPreset ("Odd", error)) << error;
        const auto normalised = param (id::drive).getValue();
        EXPECT_TRUE (std::isfinite (normalised));
        EXPECT_NEAR (real (id::drive), c.expected, 0.005f);
    }
}
} // namespace
