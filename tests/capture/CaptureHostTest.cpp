/*
 * Tests the capture host's path, gain and loading rules, needing no capture beyond one tiny inline
 * one: display names from paths of either platform, the loudness gain curve, the files load
 * refuses and its exact messages, how prepare treats unusable arguments, process with nothing
 * loaded, and which stored paths name a file. The FIFO and truncate calls need a POSIX system.
 */
#include "capture/CaptureHost.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using zeqgrit::CaptureHost;
using zeqgrit::test::TempFolder;

TEST (CaptureDisplayName, IsTheFileNameWithoutFolderAndExtension)
{
    // Only the last extension goes ("two.dots"), a bare ".nam" is kept whole, and a dot in a
    // folder name is never taken for an extension.
    const std::pair<const char*, const char*> cases[] = {
        { "D:\\Captures\\Amp 59.nam", "Amp 59" },
        { "D:\\Captures\\.nam", ".nam" },
        { "D:\\Amp.v2\\capture", "capture" },
        { "capture", "capture" },
        { "/home/me/Captures/Amp 59.nam", "Amp 59" },
        { "/home/me/Amp.v2/capture", "capture" },
        { "/home/me/.nam", ".nam" },
        { "/home/me/two.dots.nam", "two.dots" },
        { "", "" },
    };

    for (const auto& [path, name] : cases)
        EXPECT_EQ (CaptureHost::displayNameFor (path), name) << path;

    // A non-ASCII name must come back intact as UTF-8.
    EXPECT_EQ (CaptureHost::displayNameFor (juce::String::fromUTF8 ("/m\xc3\xbcsik/\xc3\xa9t\xc3\xa9.nam")),
               juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"));
}

TEST (CaptureLoudness, BringsCapturesToMinusEighteenDecibelsByAtMostTwentyFour)
{
    // Expected gains follow 10^((-18 - loudness) / 20) limited to ±24 dB: -6 gives -12 dB =
    // 0.2511886, while -50 would want +32 dB and 10 would want -28 dB, so both stop at the limit
    // (15.848932 and 0.0630957).
    const std::pair<double, float> cases[] = {
        { -6.0, 0.2511886f }, { -18.0, 1.0f }, { -50.0, 15.848932f }, { 10.0, 0.0630957f },
    };

    for (const auto& [loudness, gain] : cases)
        EXPECT_NEAR (CaptureHost::loudnessGain (loudness), gain, gain * 1e-6f) << loudness;
}

TEST (CaptureHostLoad, RefusesWhatIsNotARegularCaptureFileAndChangesNothing)
{
    TempFolder dir;
    const auto fifo = dir.file ("pipe.nam");
    // A named pipe exists on disk but is not a regular file.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto huge = dir.file ("huge.nam");
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
    }
    // Extending the empty file to one byte past maximumFileSize makes it too large without writing
    // any contents.
    ASSERT_EQ (truncate (huge.getFullPathName().toRawUTF8(), CaptureHost::maximumFileSize + 1), 0);

    // Everything that is not a regular file gets "File not found" with its full path (empty for a
    // default File); only the oversized file has a message of its own.
    const std::pair<juce::File, juce::String> cases[] = {
        { juce::File(), "File not found: " },
        { dir.folder(), "File not found: " + dir.folder().getFullPathName() },
        { dir.file ("missing.nam"), "File not found: " + dir.file ("missing.nam").getFullPathName() },
        { fifo, "File not found: " + fifo.getFullPathName() },
        { juce::File ("/dev/zero"), "File not found: /dev/zero" },
        { huge, "File too large to be a capture: " + huge.getFullPathName() },
    };

    CaptureHost host;

    for (const auto& [file, message] : cases)
    {
        // Seeded with text so each case proves load overwrites the message, and every refusal must
        // leave no capture and no owned sets.
        juce::String error = "stale";
        EXPECT_FALSE (host.load (file, error));
        EXPECT_EQ (error, message);
        EXPECT_FALSE (host.loaded.load());
        EXPECT_EQ (host.displayName, "");
        EXPECT_EQ (host.getNumOwnedSets(), 0u);
    }
}

TEST (CaptureHostLoad, ReportsTheReadersMessageForABrokenFile)
{
    TempFolder dir;
    const auto broken = dir.file ("broken.nam");
    ASSERT_TRUE (broken.replaceWithText ("this is not json"));

    CaptureHost host;
    juce::String error;
    EXPECT_FALSE (host.load (broken, error));
    EXPECT_TRUE (error.isNotEmpty());
    // The message comes from the capture reader, not from the file checks before it.
    EXPECT_FALSE (error.startsWith ("File not found"));
    EXPECT_FALSE (host.loaded.load());
    EXPECT_EQ (host.filePath, "");
}

TEST (CaptureHostLoad, FindsCapturesInFoldersWithNonAsciiNamesAndNamesThemIntactInMessages)
{
    TempFolder dir;
    const auto folder = dir.folder().getChildFile (juce::String::fromUTF8 ("Jos\xc3\xa9 \xe5\xa3\xb0 \xc3\xbc"));
    ASSERT_TRUE (folder.createDirectory());

    const auto good = folder.getChildFile (juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9.nam"));
    // A two-tap linear capture written inline, which loads.
    ASSERT_TRUE (good.replaceWithText ("{\"version\": \"0.5.4\", \"architecture\": \"Linear\", "
                                       "\"config\": {\"receptive_field\": 2, \"bias\": false}, \"weights\": [0.5, 0.25]}"));
    const auto broken = folder.getChildFile ("broken.nam");
    ASSERT_TRUE (broken.replaceWithText ("this is not json"));
    const auto missing = folder.getChildFile ("missing.nam");

    CaptureHost host;
    juce::String error;
    ASSERT_TRUE (host.load (good, error)) << error;
    EXPECT_EQ (host.filePath, good.getFullPathName());
    EXPECT_EQ (host.displayName, juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"));

    EXPECT_FALSE (host.load (missing, error));
    EXPECT_EQ (error, "File not found: " + missing.getFullPathName());

    // The reader's message names the file, and the folder's name arrives as it was.
    EXPECT_FALSE (host.load (broken, error));
    EXPECT_TRUE (error.contains (folder.getFileName())) << error;

    // Both failed loads leave the earlier capture loaded with its path unchanged.
    EXPECT_TRUE (host.loaded.load());
    EXPECT_EQ (host.filePath, good.getFullPathName());
}

TEST (CaptureHostPrepare, FallsBackToSafeValuesForAZeroRateAndBlock)
{
    CaptureHost host;
    EXPECT_EQ (host.hostSampleRate, 48000.0);
    EXPECT_EQ (host.getMaxBlockSize(), 512);

    // Defaults are 48000 Hz and 512; a zero or NaN rate leaves the rate at 48000, while a block
    // size of zero or less becomes 1.
    host.prepare (0.0, 0);
    EXPECT_EQ (host.hostSampleRate, 48000.0);
    EXPECT_EQ (host.getMaxBlockSize(), 1);

    host.prepare (std::numeric_limits<double>::quiet_NaN(), -5);
    EXPECT_EQ (host.hostSampleRate, 48000.0);
    EXPECT_EQ (host.getMaxBlockSize(), 1);

    host.prepare (96000.0, 64);
    EXPECT_EQ (host.hostSampleRate, 96000.0);
    EXPECT_EQ (host.getMaxBlockSize(), 64);
}

TEST (CaptureHostProcess, WritesNothingWithoutACapture)
{
    CaptureHost host;
    float in[2][4] = { { 1, 2, 3, 4 }, { 5, 6, 7, 8 } };
    // Zeroed so any write by process would show.
    float out[2][4] = {};
    const float* inputs[] = { in[0], in[1] };
    float* outputs[] = { out[0], out[1] };

    // Before any prepare, and after one.
    EXPECT_FALSE (host.process (inputs, outputs, 2, 4));
    host.prepare (48000.0, 4);
    EXPECT_FALSE (host.process (inputs, outputs, 2, 4));

    for (auto& channel : out)
        for (auto v : channel)
            EXPECT_EQ (v, 0.0f);
}

TEST (CaptureStoredPath, OnlyAnAbsolutePathNamesAFile)
{
    // Relative paths, including one climbing with "..", and the empty string all give a default
    // File.
    EXPECT_EQ (CaptureHost::fileForStoredPath ("/captures/amp.nam"), juce::File ("/captures/amp.nam"));
    EXPECT_EQ (CaptureHost::fileForStoredPath ("amp.nam"), juce::File());
    EXPECT_EQ (CaptureHost::fileForStoredPath ("../amp.nam"), juce::File());
    EXPECT_EQ (CaptureHost::fileForStoredPath (""), juce::File());
}
} // namespace
