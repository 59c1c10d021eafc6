/*
 * Tests how UsageMeter keeps usage.xml under a fresh HOME. Each test builds meters, adds to
 * countedSamples, then calls save or lets the meter be destroyed, and reads the file back.
 * Together the tests require save to merge rather than overwrite: it adds only this meter's
 * unsaved samples to the file's current total, and it adopts a thanked flag found in the file. It
 * must also leave the file untouched when nothing would change.
 */
#include "usage/UsageMeter.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using zeqgrit::UsageMeter;

// Each test gets its own TempHome, so the meter's Documents path lands in a fresh, empty folder;
// file() is the path the meter must use.
class UsageFile : public testing::Test
{
protected:
    zeqgrit::test::TempHome home;

    juce::File file() const
    {
        return home.documents().getChildFile ("MorvellianTech").getChildFile ("Zeq-Grit").getChildFile ("usage.xml");
    }

    void writeFile (const juce::String& text) const
    {
        file().getParentDirectory().createDirectory();
        ASSERT_TRUE (file().replaceWithText (text));
    }

    std::unique_ptr<juce::XmlElement> readFile() const { return juce::parseXML (file()); }
};

TEST_F (UsageFile, LivesInDocumentsUnderTheMakersFolder)
{
    EXPECT_EQ (UsageMeter::getUsageFile(), file());
}

TEST_F (UsageFile, FirstSaveAfterAudibleAudioCreatesTheFoldersAndTheFile)
{
    UsageMeter meter;
    meter.countedSamples += 48000;
    meter.save();

    ASSERT_TRUE (file().existsAsFile());
    // The exact text pins the format, including the declaration and the CRLF line ends. The rate
    // reads 48000.0 although this meter's rate was never set.
    EXPECT_EQ (file().loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
               "<zeq-grit-usage samples=\"48000\" rate=\"48000.0\" thanked=\"0\"/>\r\n");
    EXPECT_EQ (meter.baseSamples + meter.countedSamples.load(), 48000);
}

TEST_F (UsageFile, NothingCountedAndNotThankedNeverWritesTheFile)
{
    {
        UsageMeter meter;
        meter.save();
    }

    EXPECT_FALSE (file().exists());
    // Not even the Documents folder may be created.
    EXPECT_FALSE (home.documents().exists());
}

TEST_F (UsageFile, DestructionSavesWhatWasCounted)
{
    {
        UsageMeter meter;
        meter.countedSamples += 1000;
    }

    ASSERT_NE (readFile(), nullptr);
    EXPECT_EQ (readFile()->getStringAttribute ("samples"), "1000");
}

TEST_F (UsageFile, TwoInstancesAddTheirOwnSamplesInEitherOrder)
{
    writeFile ("<zeq-grit-usage samples=\"500\" rate=\"48000.0\" thanked=\"0\"/>");

    // Both meters read 500 when built. They save in reverse order: b writes 500 + 48000 = 48500,
    // then a adds its own 48000 to that, giving 96500.
    UsageMeter a, b;
    EXPECT_EQ (a.baseSamples, 500);

    a.countedSamples += 48000;
    b.countedSamples += 48000;
    b.save();
    a.save();

    EXPECT_EQ (readFile()->getStringAttribute ("samples"), "96500");

    // Each instance's own view: its base makes base + counted equal the file's total at its save.
    EXPECT_EQ (a.baseSamples + a.countedSamples.load(), 96500);

    // A second save with nothing new counted adds nothing.
    a.save();
    // b has counted nothing since its save, so the total stays put even though the file grew after
    // b read it.
    b.save();
    EXPECT_EQ (readFile()->getStringAttribute ("samples"), "96500");

    a.countedSamples += 10;
    a.save();
    EXPECT_EQ (readFile()->getStringAttribute ("samples"), "96510");
}

TEST_F (UsageFile, AFailedWriteOffersTheSameSamplesAgainNextTime)
{
    UsageMeter meter;

    // A plain file where the folder should be makes the write fail.
    home.documents().getChildFile ("MorvellianTech").getParentDirectory().createDirectory();
    // A plain file named like the maker's folder keeps the folder from being made.
    ASSERT_TRUE (home.documents().getChildFile ("MorvellianTech").replaceWithText ("in the way"));

    meter.countedSamples += 300;
    meter.save();
    // Neither field moves, so the 300 are still unsaved and join the next 200 to give 500.
    EXPECT_EQ (meter.savedSamples, 0);
    EXPECT_EQ (meter.baseSamples, 0);

    ASSERT_TRUE (home.documents().getChildFile ("MorvellianTech").deleteFile());
    meter.countedSamples += 200;
    meter.save();

    EXPECT_EQ (readFile()->getStringAttribute ("samples"), "500");
}

TEST_F (UsageFile, ReadsThankedAsAnyNonZeroIntegerAndWritesOne)
{
    // A non-numeric value reads as 0, and a missing attribute reads as not thanked.
    const std::pair<const char*, bool> cases[] = {
        { "thanked=\"0\"", false }, { "thanked=\"abc\"", false }, { "", false },
        { "thanked=\"1\"", true }, { "thanked=\"7\"", true },
    };

    for (const auto& [attribute, thanked] : cases)
    {
        // Any tag name is accepted when reading, and samples is still read from it.
        writeFile (juce::String ("<anything samples=\"10\" ") + attribute + "/>");
        UsageMeter meter;
        EXPECT_EQ (meter.thanked, thanked) << attribute;
        EXPECT_EQ (meter.baseSamples, 10);

        // With nothing new counted and the flag as the file has it, the file is left alone.
        meter.save();
        EXPECT_TRUE (readFile()->hasTagName ("anything")) << attribute;

        meter.countedSamples += 1;
        meter.save();
        // Once there are samples to add, the file is rewritten under the meter's own tag with the
        // flag as 1 or 0, so 7 becomes 1.
        EXPECT_TRUE (readFile()->hasTagName ("zeq-grit-usage")) << attribute;
        EXPECT_EQ (readFile()->getStringAttribute ("thanked"), thanked ? "1" : "0") << attribute;
    }
}

TEST_F (UsageFile, TheThankedFlagSurvivesAMergeWithAnotherInstance)
{
    // Built before closer saves, this meter started from no file. closer writes thanked="1" with 0
    // samples, and the merge must keep both.
    UsageMeter unthanked;
    {
        UsageMeter closer;
        closer.thanked = true;
        closer.save();
    }

    unthanked.countedSamples += 5;
    unthanked.save();

    EXPECT_EQ (readFile()->getStringAttribute ("thanked"), "1");
    EXPECT_EQ (readFile()->getStringAttribute ("samples"), "5");
    // The other instance takes the flag over, so its strip does not come back.
    EXPECT_TRUE (unthanked.thanked);
}

TEST_F (UsageFile, ThankedMetersWriteOnlyWhenSomethingChanged)
{
    // A file this meter did not write: any rewrite would show in its text.
    const juce::String untouched ("<anything samples=\"10\" rate=\"44100.0\" thanked=\"1\"/>");

    struct Case
    {
        const char* what;
        const char* fileThanked;
        bool meterThanked;
        int64_t newSamples;
        bool writes;
    };

    const Case cases[] = {
        { "thanked in both, nothing counted", "1", true, 0, false },
        { "thanked in the file only, nothing counted", "1", false, 0, false },
        { "thanked in the meter only", "0", true, 0, true },
        { "thanked in both, samples counted", "1", true, 3, true },
    };

    for (const auto& c : cases)
    {
        writeFile (untouched.replace ("thanked=\"1\"", juce::String ("thanked=\"") + c.fileThanked + "\""));
        const auto before = file().loadFileAsString();

        UsageMeter meter;
        meter.thanked = c.meterThanked;
        meter.countedSamples += c.newSamples;

        // Every timer tick of a long session, then the save at destruction.
        for (int tick = 0; tick < 5; ++tick)
            meter.save();

        // Every case has the flag in the file or in the meter, so each meter ends thanked.
        EXPECT_TRUE (meter.thanked) << c.what;
        EXPECT_EQ (file().loadFileAsString() != before, c.writes) << c.what;
        EXPECT_EQ (readFile()->getStringAttribute ("samples"), juce::String (10 + c.newSamples)) << c.what;
        EXPECT_NE (readFile()->getStringAttribute ("thanked"), "0") << c.what;

        // Once written, the file holds what the meter holds: the next saves leave it alone.
        const auto after = file().loadFileAsString();
        meter.save();
        EXPECT_EQ (file().loadFileAsString(), after) << c.what;
    }
}

TEST_F (UsageFile, AnIdleInstanceTakesOverTheFlagThatAnotherSaved)
{
    UsageMeter playing, idle;
    playing.countedSamples += 100;
    playing.thanked = true;
    playing.save();

    const auto written = file().loadFileAsString();
    // With nothing counted, idle adopts the flag without rewriting the file.
    idle.save();

    EXPECT_TRUE (idle.thanked);
    EXPECT_EQ (file().loadFileAsString(), written);
}

TEST_F (UsageFile, WritesTheRateOfTheCountedSamples)
{
    UsageMeter meter;
    meter.sampleRate = 44100.0;
    meter.countedSamples += 1;
    meter.save();

    EXPECT_EQ (readFile()->getStringAttribute ("rate"), "44100.0");
}

TEST_F (UsageFile, UnreadableFilesCountAsEmptyAndAreReplaced)
{
    // Empty text, text that is not XML, and a bare declaration are all read as no total and not
    // thanked.
    for (const auto* text : { "", "not xml at all", "<?xml version=\"1.0\"?>" })
    {
        writeFile (text);
        UsageMeter meter;
        EXPECT_EQ (meter.baseSamples, 0) << text;
        EXPECT_FALSE (meter.thanked) << text;

        meter.countedSamples += 7;
        meter.save();
        EXPECT_EQ (readFile()->getStringAttribute ("samples"), "7") << text;
    }
}

TEST (UsageSampleCount, ReadsLeadingDigitsAndSaturatesAtTheLimits)
{
    constexpr auto max = std::numeric_limits<int64_t>::max();
    constexpr auto min = std::numeric_limits<int64_t>::min();

    // Leading spaces are skipped and a sign is accepted. Digits are read up to the first other
    // character. Totals past either limit clamp, so max + 1 (…808) reads as max.
    const std::pair<const char*, int64_t> cases[] = {
        { "", 0 }, { "abc", 0 }, { "123", 123 }, { "123abc", 123 }, { "+42", 42 }, { "-42", -42 },
        { " 5", 5 }, { "5 6", 5 }, { "9223372036854775807", max }, { "9223372036854775808", max },
        { "99999999999999999999999", max }, { "-9223372036854775808", min }, { "-99999999999999999999", min },
    };

    for (const auto& [text, value] : cases)
        EXPECT_EQ (UsageMeter::parseSampleCount (text), value) << text;
}

TEST_F (UsageFile, ATotalNearTheLimitDoesNotOverflowWhenMerged)
{
    // 9223372036854775800 + 1000 would pass the int64 limit by 993, so the saved total must stop
    // at the limit.
    writeFile ("<zeq-grit-usage samples=\"9223372036854775800\" thanked=\"0\"/>");

    UsageMeter meter;
    meter.countedSamples += 1000;
    meter.save();

    EXPECT_EQ (readFile()->getStringAttribute ("samples"), "9223372036854775807");
    // The meter's own sum must not wrap around to a negative value.
    EXPECT_GT (meter.baseSamples + meter.countedSamples.load(), 0);
}
} // namespace
