/*
 * Checks the CONTIVO_REQUIRE_TOOL guard and the toolOnPath and toolRuns probes. runWithCi sets or
 * clears CI, runs a body that calls the guard under a fake gtest reporter, then puts CI back. The
 * table test expects a missing tool to give one fatal failure with CI set and one skip without it,
 * each naming the tool. A present tool reports nothing.
 */
#include "ToolCheck.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>

namespace {

void requireMissingTool()
{
    CONTIVO_REQUIRE_TOOL(false, "frobnicate (package frob)");
    // Reached only if the guard lets the body go on after a missing tool; this extra failure would
    // then show up among the captured types.
    ADD_FAILURE() << "reached past a missing tool";
}

void requirePresentTool()
{
    CONTIVO_REQUIRE_TOOL(true, "frobnicate (package frob)");
}

struct Reported {
    std::vector<testing::TestPartResult::Type> types;
    std::string messages;
};

// Runs `body` with CI set (to "true") or unset and returns what it reported, without letting
// the reports reach this test. CI is put back as it was.
Reported runWithCi(bool ci, void (*body)())
{
    // CI is saved, set or unset included, so the restore below leaves the environment for later
    // tests as it was.
    const std::optional<QByteArray> saved
        = qEnvironmentVariableIsSet("CI") ? std::optional(qgetenv("CI")) : std::nullopt;
    if (ci)
        qputenv("CI", "true");
    else
        qunsetenv("CI");
    testing::TestPartResultArray results;
    {
        // Reports from this thread go into results instead of to the running test, so the
        // deliberate failure and skip do not end this test.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        body();
    }
    if (saved)
        qputenv("CI", *saved);
    else
        qunsetenv("CI");
    Reported r;
    for (int i = 0; i < results.size(); ++i) {
        r.types.push_back(results.GetTestPartResult(i).type());
        r.messages += results.GetTestPartResult(i).message();
    }
    return r;
}

}

TEST(ToolCheck, MissingToolFailsInCiAndSkipsElsewhere)
{
    using T = testing::TestPartResult;
    const struct {
        bool ci;
        void (*body)();
        std::vector<T::Type> expected;
    } cases[] = {
        { true, requireMissingTool, { T::kFatalFailure } },
        { false, requireMissingTool, { T::kSkip } },
        { true, requirePresentTool, {} },
        { false, requirePresentTool, {} },
    };
    for (const auto& c : cases) {
        const Reported r = runWithCi(c.ci, c.body);
        EXPECT_EQ(r.types, c.expected) << "CI " << (c.ci ? "set" : "unset") << ": " << r.messages;
        if (!c.expected.empty()) {
            EXPECT_NE(r.messages.find("frobnicate (package frob)"), std::string::npos) << r.messages;
        }
    }
}

TEST(ToolCheck, ProbesFindProgramsAndTheirExitCode)
{
    EXPECT_TRUE(contivo::tests::toolOnPath("sh"));
    EXPECT_FALSE(contivo::tests::toolOnPath("contivo-no-such-tool-7f3a"));
    EXPECT_TRUE(contivo::tests::toolRuns("sh", { "-c", "exit 0" }));
    EXPECT_FALSE(contivo::tests::toolRuns("sh", { "-c", "exit 3" }));
    EXPECT_FALSE(contivo::tests::toolRuns("contivo-no-such-tool-7f3a", {}));
}
