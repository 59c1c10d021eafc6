// Every capture file of the test data, run as its reference output was made (fresh load, Reset(48000, 512),
// blocks of 512), matches that output to within float rounding, on every instruction set this
// processor offers; and a second model built from the filled record gives the same samples.

#include "NamTestUtil.h"

#include "kernels/Kernels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nam::test
{
namespace
{
struct Case
{
    std::string model;
    int table;
};

std::string caseName (const testing::TestParamInfo<Case>& info)
{
    return info.param.model + "_" + kernels::tableAt (info.param.table).name;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (int t = 0; t < kernels::numTables(); ++t)
        for (const auto& name : modelNames())
            cases.push_back ({ name, t });
    return cases;
}

class ReferenceOutput : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override { kernels::useTable (&kernels::tableAt (GetParam().table)); }
    void TearDown() override { kernels::useTable (nullptr); }
};

TEST_P (ReferenceOutput, freshModelMatchesReferenceAndSecondModelMatchesFirst)
{
    const auto input = readDoubles (dataDir() / "vectors" / "input_48k.f64");
    const auto reference = referenceOutput (GetParam().model);
    ASSERT_EQ (input.size(), 48000u);
    ASSERT_EQ (reference.size(), input.size());

    dspData data;
    auto first = get_dsp (modelPath (GetParam().model), data);
    auto second = get_dsp (data);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    first->Reset (48000.0, 512);
    second->Reset (48000.0, 512);
    const auto out = render (*first, input, 512);
    const auto outSecond = render (*second, input, 512);

    const double tolerance = 1e-5 * peak (reference) + 1e-7;
    std::size_t worstIndex = 0;
    double worst = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double d = std::fabs (out[i] - reference[i]);
        if (! (d <= worst))
        {
            worst = d;
            worstIndex = i;
        }
    }
    EXPECT_LE (worst, tolerance) << "at sample " << worstIndex << ": ours " << out[worstIndex] << ", reference "
                                 << reference[worstIndex] << " (relative to peak: " << worst / peak (reference) << ")";
    RecordProperty ("max_abs_diff", std::to_string (worst));
    EXPECT_EQ (maxDifference (out, outSecond), 0.0);
}

INSTANTIATE_TEST_SUITE_P (AllModels, ReferenceOutput, testing::ValuesIn (allCases()), caseName);
} // namespace
} // namespace nam::test
