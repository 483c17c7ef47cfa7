// Every opcode against the public single-step data: registers, flags, RAM
// and every bus cycle (address, value, read or write) of each record.
//
// Not taken from the data:
//   x7, xF, CB, DB: the files describe WDC's RMB, SMB, BBR, BBS, WAI and
//   STP, which the console's processor runs as no-ops (CB and DB are empty);
//   5C, DC, FC: undefined no-ops with this processor's own timing (an
//   absolute,X read of 4 cycles, 5 across a page), where the data shows 4
//   cycles ending with a re-read of the instruction's last byte.
#include <gtest/gtest.h>

#include <cstdio>

#include "SingleStepSuite.h"
#include "support/TestFiles.h"

namespace {

using namespace qira::w65c02suite;

class W65C02SingleStep : public ::testing::TestWithParam<int> {};

TEST_P(W65C02SingleStep, MatchesEveryRecord) {
    const int opcode = GetParam();
    char name[16];
    std::snprintf(name, sizeof name, "%02x.bin", opcode);
    const auto bytes = qira::test::readFileBytes(qira::test::sharedPath(std::string("testdata/w65c02/") + name));
    std::vector<Record> records;
    std::string error;
    ASSERT_TRUE(parseRecords(bytes, records, error)) << error;
    ASSERT_FALSE(records.empty());
    Checker checker;
    int failures = 0;
    for (const Record& record : records) {
        const std::string failure = checker.check(record);
        if (!failure.empty() && ++failures <= 3) {
            ADD_FAILURE() << failure;
        }
    }
    EXPECT_EQ(failures, 0) << "of " << records.size() << " records";
}

std::vector<int> checkedOpcodes() {
    std::vector<int> opcodes;
    for (int opcode = 0; opcode < 256; ++opcode) {
        if (coverageOf(opcode) == Coverage::Checked) {
            opcodes.push_back(opcode);
        }
    }
    return opcodes;
}

INSTANTIATE_TEST_SUITE_P(Opcode, W65C02SingleStep, ::testing::ValuesIn(checkedOpcodes()), [](const auto& info) {
    char name[8];
    std::snprintf(name, sizeof name, "op%02X", info.param);
    return std::string(name);
});

TEST(W65C02SingleStepFile, TruncatedRecordIsRefused) {
    // One whole record of NOP, then the same cut short at every length.
    const std::vector<std::uint8_t> whole = {'e', 'a', 0, 0, 0, 0, 0, 0, 0, 0,  // name
                                             0x02, 0x00, 0xFD, 0, 0, 0, 0x24, 1, 0x02, 0x00, 0xEA,
                                             0x02, 0x01, 0xFD, 0, 0, 0, 0x24, 0,
                                             2, 0x02, 0x00, 0xEA, 'r', 0x02, 0x01, 0x00, 'r'};
    std::vector<Record> records;
    std::string error;
    ASSERT_TRUE(parseRecords(whole, records, error)) << error;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Checker().check(records[0]), "");
    for (std::size_t size = 1; size < whole.size(); ++size) {
        records.clear();
        EXPECT_FALSE(parseRecords({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)}, records, error))
            << size;
    }
}

}  // namespace
