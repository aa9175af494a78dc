#include "forwarding/sids_spool.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/temp_folder.hpp"

namespace {

using forwarding::SidsSpool;
using test_support::TempFolder;

std::vector<std::string> Forms(SidsSpool& spool) {
  // Reads the forms by taking them out one after the other, as delivery does.
  std::vector<std::string> forms;
  while (const SidsSpool::Entry* front = spool.Front()) {
    forms.push_back(front->form);
    spool.Remove(front->number);
  }
  return forms;
}

class Spool : public testing::Test {
 protected:
  TempFolder folder;
  std::string path = folder.File("spool.txt");
};

TEST_F(Spool, WhatWasNotTakenOutIsThereAfterARestartOnce) {
  {
    SidsSpool spool(path, "https://db.example/");
    spool.Append("a=1");
    spool.Append("a=2");
    spool.Append("a=3");
    spool.Remove(spool.Front()->number);
  }
  {
    SidsSpool spool(path, "https://db.example/");
    ASSERT_EQ(spool.Size(), 2U);
    EXPECT_EQ(spool.Front()->form, "a=2");
    spool.Remove(spool.Front()->number);
  }
  SidsSpool spool(path, "https://db.example/");
  // Reopening wrote the journal anew, without the done lines.
  EXPECT_EQ(TempFolder::Read(path), "# tlm-decoder SiDS spool for https://db.example/\nF 3 a=3\n");
  EXPECT_EQ(spool.DamagedLines(), 0U);
  EXPECT_EQ(spool.Error(), "");
  EXPECT_EQ(Forms(spool), std::vector<std::string>{"a=3"});
}

TEST_F(Spool, LineCutShortByAKillIsIgnoredAndTheNextAppendIsWhole) {
  {
    SidsSpool spool(path, "https://db.example/");
    spool.Append("a=1");
    spool.Append("a=2");
  }
  {
    std::ofstream torn(path, std::ios::app | std::ios::binary);
    torn << "F 3 a=3&frame=96A4";  // no line end: the write was cut
  }
  {
    SidsSpool spool(path, "https://db.example/");
    EXPECT_EQ(spool.DamagedLines(), 1U);
    EXPECT_EQ(spool.Size(), 2U);
    spool.Append("a=4");
  }
  SidsSpool spool(path, "https://db.example/");
  EXPECT_EQ(spool.DamagedLines(), 0U);
  EXPECT_EQ(Forms(spool), (std::vector<std::string>{"a=1", "a=2", "a=4"}));
}

TEST_F(Spool, FullSpoolDropsItsOldestForm) {
  {
    SidsSpool spool(path, "https://db.example/", 3);
    std::vector<std::string> dropped;
    for (int i = 1; i <= 5; ++i) {
      if (const auto old = spool.Append("a=" + std::to_string(i))) dropped.push_back(old->form);
    }
    EXPECT_EQ(dropped, (std::vector<std::string>{"a=1", "a=2"}));
    EXPECT_EQ(spool.Size(), 3U);
  }
  SidsSpool spool(path, "https://db.example/", 3);
  EXPECT_EQ(Forms(spool), (std::vector<std::string>{"a=3", "a=4", "a=5"}));
}

struct DamagedCase {
  const char* name;
  std::string file;
  std::vector<std::string> forms;
  std::size_t damaged;
  friend void PrintTo(const DamagedCase& c, std::ostream* out) { *out << c.name; }
};

class DamagedSpools : public testing::TestWithParam<DamagedCase> {};

// Whatever the file holds, opening it keeps the whole form lines it can trust and counts the
// rest; nothing crashes.
TEST_P(DamagedSpools, KeepOnlyWholeFormLines) {
  TempFolder folder;
  const std::string path = folder.Write("spool.txt", GetParam().file);
  SidsSpool spool(path, "t");
  EXPECT_EQ(spool.DamagedLines(), GetParam().damaged);
  EXPECT_EQ(Forms(spool), GetParam().forms);
}

using namespace std::string_literals;
const DamagedCase kDamaged[] = {
    {"Empty", "", {}, 0},
    {"OnlyLineEnds", "\n\n", {}, 0},
    {"NumberNotANumber", "F x a=1\nF 2 a=2\n", {"a=2"}, 1},
    {"FormMissing", "F 1\nF 2 \n", {}, 2},
    {"NumbersGoingBack", "F 2 a=2\nF 1 a=1\n", {"a=2"}, 1},
    {"DoneOfNothing", "D 7\nF 1 a=1\n", {"a=1"}, 0},
    {"DoneCutShort", "F 1 a=1\nD 1", {"a=1"}, 1},
    {"BinaryGarbage", "\xC0\x00\xFF\nF 1 a=1\n\x01"s, {"a=1"}, 2},
    {"FormWithBlank", "F 1 a=1 b\n", {}, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSpools, testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Spool, JournalStaysSmallWhileFormsComeAndGo) {
  SidsSpool spool(path, "https://db.example/");
  const std::string form(500, 'x');
  spool.Append("a=first");  // one form always waits, as behind a slow server
  for (int i = 0; i < 5000; ++i) {
    spool.Append(form);
    spool.Remove(spool.Front()->number);
  }
  // 5000 forms went through; the journal holds about a rewrite's slack of them at most.
  EXPECT_LT(std::filesystem::file_size(path), 2000U * form.size());
  spool.Remove(spool.Front()->number);
  // Nothing waits: the file says so at a glance.
  EXPECT_EQ(TempFolder::Read(path), "# tlm-decoder SiDS spool for https://db.example/\n");
  spool.Append("a=last");
  SidsSpool reopened(path, "https://db.example/");
  EXPECT_EQ(Forms(reopened), std::vector<std::string>{"a=last"});
}

TEST_F(Spool, FileThatCannotBeWrittenKeepsFormsInMemoryAndSaysWhy) {
  const std::string blocked = folder.Write("not-a-folder", "x") + "/spool.txt";
  SidsSpool spool(blocked, "https://db.example/");
  EXPECT_NE(spool.Error().find(blocked), std::string::npos);
  EXPECT_NE(spool.Error().find("Not a directory"), std::string::npos);
  spool.Append("a=1");
  EXPECT_EQ(Forms(spool), std::vector<std::string>{"a=1"});
}

TEST_F(Spool, SecondLockOnTheSameFolderIsRefused) {
  forwarding::SpoolLock first(folder.File("sids-spool.lock"));
  ASSERT_TRUE(first.Held());
  forwarding::SpoolLock second(folder.File("sids-spool.lock"));
  EXPECT_FALSE(second.Held());
  EXPECT_NE(second.Error().find("another tlm-decoder"), std::string::npos);
}

}  // namespace
