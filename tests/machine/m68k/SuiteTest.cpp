// Every file of the public 68000 single-step suite through the core: final
// registers, prefetch words, RAM, cycles and the whole bus trace (every
// access with its function code, strobes and cycle, and the accesses that
// address errors stopped).
#include "devtools/m68k_suite/SuiteRunner.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> suiteFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator(qira::test::sharedPath("testdata/m68000"), ec)) {
        if (entry.path().extension() == ".bin") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class M68kSuite : public ::testing::TestWithParam<std::string> {};

TEST_P(M68kSuite, EveryRecordMatches) {
    qira::m68k::suite::Runner runner;
    auto result = runner.runFile(qira::test::sharedPath("testdata/m68000/" + GetParam()), 3);
    ASSERT_TRUE(result.readable) << result.error;
    EXPECT_EQ(result.passed + result.failed, 1000);
    std::string detail;
    for (const auto& f : result.failures) detail += "\n  " + f;
    EXPECT_EQ(result.failed, 0) << detail;
}

INSTANTIATE_TEST_SUITE_P(Files, M68kSuite, ::testing::ValuesIn(suiteFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param.substr(0, info.param.find(".json"));
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(M68kSuiteFiles, TheWholeSuiteIsPresent) {
    EXPECT_EQ(suiteFiles().size(), 127u);
}

}  // namespace
