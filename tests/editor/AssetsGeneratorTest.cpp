// The committed artwork is exactly what the generator draws: regenerate and compare bytes.

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// Runs the generator script and requires its PNGs to match the committed set byte for byte.
TEST (ArtworkGenerator, RegeneratesTheCommittedImagesByteForByte)
{
    const juce::File source (ZEQGRIT_SOURCE_DIR);
    const auto committed = source.getChildFile ("resources/images");
    const auto script = source.getChildFile ("tools/artwork/generate_artwork.py");
    ASSERT_TRUE (script.existsAsFile());

    // Output goes to a temporary folder, not the committed one, so the two sets can be compared.
    zeqgrit::test::TempFolder temp;
    const auto out = temp.file ("images");

    juce::ChildProcess generator;
    ASSERT_TRUE (generator.start (juce::StringArray { ZEQGRIT_ARTWORK_PYTHON, script.getFullPathName(),
                                                      out.getFullPathName(), "--jobs", "3" }));
    // The output is collected so it can be printed if the exit code is non-zero.
    const auto output = generator.readAllProcessOutput();
    // Waits at most 600000 ms, which is ten minutes.
    ASSERT_TRUE (generator.waitForProcessToFinish (600000));
    ASSERT_EQ (generator.getExitCode(), 0u) << output;

    const auto expected = committed.findChildFiles (juce::File::findFiles, false, "*.png");
    const auto produced = out.findChildFiles (juce::File::findFiles, false, "*.png");
    // Equal counts catch extra files that the loop below, which walks only the committed files,
    // would miss.
    EXPECT_EQ (produced.size(), expected.size());
    EXPECT_EQ (expected.size(), 37);

    for (const auto& file : expected)
    {
        const auto fresh = out.getChildFile (file.getFileName());
        ASSERT_TRUE (fresh.existsAsFile()) << file.getFileName();
        // A difference in any single byte fails.
        EXPECT_TRUE (fresh.hasIdenticalContentTo (file)) << file.getFileName();
    }
}
