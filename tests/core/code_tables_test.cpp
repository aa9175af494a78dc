#include "core/code_tables.hpp"

#include <gtest/gtest.h>

namespace {

struct CodeCase {
  int channel;
  double value;
  const char* expected;  // nullptr: no entry matches
};

class CodeTables : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodeTables, NameTheCode) {
  const auto text = core::CodeText(GetParam().channel, GetParam().value);
  if (GetParam().expected == nullptr) {
    EXPECT_FALSE(text) << *text;
  } else {
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodeTables,
    ::testing::Values(
        CodeCase{1, 0, "STANDBY"}, CodeCase{1, 2, "COMMISIONING"}, CodeCase{1, 8, "SILENT"},
        CodeCase{1, 9, nullptr}, CodeCase{2, 0x77, "SILENT"}, CodeCase{2, 0xFF, "POR"},
        CodeCase{2, 0, nullptr}, CodeCase{6, 0, "IDLE"}, CodeCase{6, 0x11, "SURVIVAL"},
        CodeCase{6, 0x77, "SILENT"}, CodeCase{21, 0, nullptr}, CodeCase{21, 1, "IDLE"},
        CodeCase{21, 0x11, "BEACON"}, CodeCase{21, 0x44, "SILENT"}, CodeCase{23, 0x11, "POR"},
        CodeCase{23, 0x77, "SW RESET"}, CodeCase{23, 0x66, nullptr}, CodeCase{27, 0, "NULL"},
        CodeCase{27, 209, "TTC RESET REQ"}, CodeCase{27, 221, "PF RESET REQ"},
        CodeCase{27, 238, "RADIO TASK TIMEOUT"}, CodeCase{27, 1, "OBDH STATUS REQ"},
        CodeCase{27, 2, "OBDH BDR REQ"}, CodeCase{27, 0xA5, "EVENT QUEUE READ ERROR"},
        CodeCase{27, 3, nullptr}, CodeCase{27, 0.5, nullptr}, CodeCase{0, 0, nullptr}));

// What the outputs read by other programs write for a coded channel: always a text, a named
// and an unnamed code of each of the six coded channels.
struct NameCase {
  int channel;
  double value;
  const char* name;
};

class CodeNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(CodeNames, AreTheEntrysTextOrUnknownWithTheCode) {
  EXPECT_EQ(core::CodeName(GetParam().channel, GetParam().value), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCodedChannel, CodeNames,
    ::testing::Values(NameCase{1, 6, "TRANSMIT"}, NameCase{1, 9, "UNKNOWN (9)"},
                      NameCase{2, 0xFF, "POR"}, NameCase{2, 0, "UNKNOWN (0)"},
                      NameCase{6, 0, "IDLE"}, NameCase{6, 0x88, "UNKNOWN (136)"},
                      NameCase{21, 0x22, "COMMISIONING"}, NameCase{21, 0, "UNKNOWN (0)"},
                      NameCase{23, 0x44, "HW RESET"}, NameCase{23, 102, "UNKNOWN (102)"},
                      NameCase{27, 0, "NULL"}, NameCase{27, 255, "RADIO UNQUEUE"},
                      NameCase{27, 3, "UNKNOWN (3)"}, NameCase{27, 0.5, "UNKNOWN (0.5)"}));

TEST(CodeTables, ErrorCodesKeepTheirTestOrder) {
  const auto table = core::CodeTable(27);
  ASSERT_EQ(table.size(), 24u);
  EXPECT_EQ(table[13].code, 221);
  EXPECT_EQ(table[14].code, 209);
  EXPECT_EQ(table[15].code, 238);
}

TEST(CodeTables, OnlyTheSixCodedChannelsHaveTables) {
  for (int c = 0; c < 34; ++c) {
    const bool coded = c == 1 || c == 2 || c == 6 || c == 21 || c == 23 || c == 27;
    EXPECT_EQ(core::IsCodedChannel(c), coded) << c;
  }
}

}  // namespace
