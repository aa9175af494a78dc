#include "forwarding/sids_spool.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "tests/support/failing_disk.hpp"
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

std::vector<std::string> FileNames(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& file : std::filesystem::directory_iterator(folder.Path())) {
    names.push_back(file.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::uintmax_t FolderBytes(const std::filesystem::path& folder) {
  std::uintmax_t bytes = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    if (file.is_regular_file()) bytes += file.file_size();
  }
  return bytes;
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
  // Reopening sealed what the earlier runs wrote and began a new file, copying nothing.
  EXPECT_EQ(TempFolder::Read(path), "# tlm-decoder SiDS spool for https://db.example/\n");
  EXPECT_EQ(spool.DamagedLines(), 0U);
  EXPECT_EQ(spool.Error(), "");
  EXPECT_EQ(Forms(spool), std::vector<std::string>{"a=3"});
  // Once nothing waits, the sealed files are gone and the newest is its comment line.
  EXPECT_EQ(FileNames(folder), std::vector<std::string>{"spool.txt"});
  EXPECT_EQ(TempFolder::Read(path), "# tlm-decoder SiDS spool for https://db.example/\n");
}

// The one file earlier versions wrote, done lines and all, is read, its waiting forms delivered
// and the file then emptied like the journal's own.
TEST_F(Spool, JournalOfTheOneFileLayoutIsReadAndDelivered) {
  test_support::WriteBytes(path,
                           "# tlm-decoder SiDS spool for https://db.example/\n"
                           "F 1 a=1\nF 2 a=2\nF 3 a=3\nD 2\nF 4 a=4\nD 1\n");
  SidsSpool spool(path, "https://db.example/");
  EXPECT_EQ(spool.DamagedLines(), 0U);
  EXPECT_EQ(Forms(spool), (std::vector<std::string>{"a=3", "a=4"}));
  EXPECT_EQ(FileNames(folder), std::vector<std::string>{"spool.txt"});
  spool.Append("a=5");
  SidsSpool reopened(path, "https://db.example/");
  EXPECT_EQ(Forms(reopened), std::vector<std::string>{"a=5"});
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
  // 5000 forms went through; the journal's files hold about two files' worth at most.
  EXPECT_LT(FolderBytes(folder.Path()), 3 * SidsSpool::kSegmentBytes);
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

std::size_t NoticesWith(const std::vector<std::string>& notices, std::string_view text) {
  return static_cast<std::size_t>(std::count_if(notices.begin(), notices.end(), [&](const auto& n) {
    return n.find(text) != std::string::npos;
  }));
}

// How the journal comes back after it could not be written: on the next form appended, or on
// the timer's Retry when no form comes.
enum class Recovery { kNextAppend, kRetryTimer };

class SpoolAfterAFailedWrite : public testing::TestWithParam<Recovery> {};

// After a failed write the spool keeps every form in memory, says so once with the reason, and
// writes them all once it can again: nothing captured after the recovery goes missing.
TEST_P(SpoolAfterAFailedWrite, WritesAgainWhenItCanAndLosesNothing) {
  TempFolder folder;
  const std::string path = folder.File("spool.txt");
  test_support::FailingDisk disk;
  std::vector<std::string> notices;
  {
    SidsSpool spool(path, "https://db.example/", disk.Options(100));
    spool.Append("a=1");
    disk.failing = true;
    for (int i = 2; i <= 5; ++i) spool.Append("a=" + std::to_string(i));
    spool.Remove(spool.Front()->number);  // a=1 delivered meanwhile
    EXPECT_FALSE(spool.Writing());
    EXPECT_NE(spool.Error().find("No space left on device"), std::string::npos);
    EXPECT_GE(disk.failures, 2);  // every append tried again
    disk.failing = false;
    if (GetParam() == Recovery::kNextAppend) {
      spool.Append("a=6");
    } else {
      spool.Retry();
    }
    EXPECT_TRUE(spool.Writing());
    EXPECT_EQ(spool.Error(), "");
    spool.Append("a=7");
    notices = spool.TakeNotices();
  }
  EXPECT_EQ(NoticesWith(notices, "cannot write " + path + ": No space left on device"), 1U);
  EXPECT_EQ(NoticesWith(notices, path + " written again"), 1U);
  SidsSpool reopened(path, "https://db.example/");
  std::vector<std::string> expected{"a=2", "a=3", "a=4", "a=5"};
  if (GetParam() == Recovery::kNextAppend) expected.push_back("a=6");
  expected.push_back("a=7");
  EXPECT_EQ(Forms(reopened), expected);
}

INSTANTIATE_TEST_SUITE_P(Ways, SpoolAfterAFailedWrite,
                         testing::Values(Recovery::kNextAppend, Recovery::kRetryTimer));

// A disk of `capacity` bytes that the spool's folder alone fills: a write takes what room is
// left and fails with ENOSPC once there is none, as a real one does.
struct SmallDisk {
  std::filesystem::path folder;
  std::uintmax_t capacity = std::numeric_limits<std::uintmax_t>::max();
  forwarding::SpoolOptions Options() {
    forwarding::SpoolOptions options;
    options.write = [this](int fd, const char* bytes, std::size_t count) -> ssize_t {
      const std::uintmax_t used = FolderBytes(folder);
      const std::uintmax_t room = capacity > used ? capacity - used : 0;
      if (room == 0) {
        errno = ENOSPC;
        return -1;
      }
      return ::write(fd, bytes, static_cast<std::size_t>(std::min<std::uintmax_t>(count, room)));
    };
    return options;
  }
};

// The disk fills while thousands of forms wait, and only a little room comes back: what waited
// in memory is written in that room, since nothing needs room for a second copy, and delivering
// on a full disk frees it file by file until the journal is empty.
TEST(SpoolOnATightDisk, LosesNothingAndNeedsNoSecondCopy) {
  TempFolder folder;
  const std::string path = folder.File("spool.txt");
  SmallDisk disk{folder.Path()};
  const std::string form(500, 'x');
  const auto numbered = [&form](int i) { return "n=" + std::to_string(i) + "&" + form; };
  {
    SidsSpool spool(path, "https://db.example/", disk.Options());
    for (int i = 0; i < 3000; ++i) spool.Append(numbered(i));
    disk.capacity = FolderBytes(folder.Path());
    for (int i = 3000; i < 4000; ++i) spool.Append(numbered(i));
    EXPECT_EQ(spool.Unsaved(), 1000U);
    EXPECT_NE(spool.Error().find("No space left on device"), std::string::npos);
    // 600 KiB back: room for the forms in memory, not for a copy of the 2 MB that wait.
    disk.capacity = FolderBytes(folder.Path()) + (600U << 10);
    spool.Retry();
    EXPECT_EQ(spool.Unsaved(), 0U);
    EXPECT_EQ(spool.Error(), "");
  }
  SidsSpool spool(path, "https://db.example/", disk.Options());
  ASSERT_EQ(spool.Size(), 4000U);
  EXPECT_EQ(spool.DamagedLines(), 0U);
  disk.capacity = FolderBytes(folder.Path());  // full again
  for (int i = 0; i < 4000; ++i) {
    ASSERT_EQ(spool.Front()->form, numbered(i));
    spool.Remove(spool.Front()->number);
  }
  EXPECT_TRUE(spool.Writing());
  EXPECT_EQ(FileNames(folder), std::vector<std::string>{"spool.txt"});
  SidsSpool reopened(path, "https://db.example/");
  EXPECT_EQ(reopened.Size(), 0U);
}

struct RemovalCase {
  const char* name;
  // Takes the spool's file or folder away from under it.
  void (*remove)(const std::filesystem::path& folder, const std::string& path);
};

class SpoolWhoseFileIsTakenAway : public testing::TestWithParam<RemovalCase> {};

// A deleted or replaced folder or file is made anew with every waiting form, as the captures
// are, instead of the spool writing on into a file nobody will read again.
TEST_P(SpoolWhoseFileIsTakenAway, IsWrittenAnewWithEveryWaitingForm) {
  TempFolder top;
  const std::filesystem::path folder = top.Path() / "caps";
  const std::string path = (folder / "spool.txt").string();
  std::vector<std::string> notices;
  {
    SidsSpool spool(path, "https://db.example/");
    spool.Append("a=1");
    spool.Append("a=2");
    GetParam().remove(folder, path);
    spool.Append("a=3");
    spool.Remove(spool.Front()->number);
    notices = spool.TakeNotices();
  }
  EXPECT_EQ(NoticesWith(notices, "was deleted or replaced: written anew"), 1U);
  SidsSpool reopened(path, "https://db.example/");
  EXPECT_EQ(Forms(reopened), (std::vector<std::string>{"a=2", "a=3"}));
}

const RemovalCase kRemovals[] = {
    {"FolderDeleted", [](const std::filesystem::path& folder,
                         const std::string&) { std::filesystem::remove_all(folder); }},
    {"FileDeleted",
     [](const std::filesystem::path&, const std::string& path) { std::filesystem::remove(path); }},
    {"FileReplaced",
     [](const std::filesystem::path& folder, const std::string& path) {
       test_support::WriteBytes((folder / "other").string(), "# someone else's\n");
       std::filesystem::rename(folder / "other", path);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, SpoolWhoseFileIsTakenAway, testing::ValuesIn(kRemovals),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder replaced by a plain file cannot hold the spool: the forms wait in memory and the
// folder is made again once the file is gone.
TEST_F(Spool, FolderThatBecameAFileIsMadeAgainWhenItCan) {
  const std::filesystem::path caps = folder.Path() / "caps";
  const std::string spool_path = (caps / "spool.txt").string();
  {
    SidsSpool spool(spool_path, "t");
    spool.Append("a=1");
    std::filesystem::remove_all(caps);
    test_support::WriteBytes(caps.string(), "x");
    spool.Append("a=2");
    EXPECT_FALSE(spool.Writing());
    EXPECT_NE(spool.Error().find("Not a directory"), std::string::npos);
    std::filesystem::remove(caps);
    spool.Retry();
    EXPECT_TRUE(spool.Writing());
  }
  SidsSpool reopened(spool_path, "t");
  EXPECT_EQ(Forms(reopened), (std::vector<std::string>{"a=1", "a=2"}));
}

// Below the free-space floor the spool writes nothing, says so once, and writes everything
// waiting once space returns.
TEST_F(Spool, KeepsTheFreeSpaceFloor) {
  std::uint64_t free = 600 * sources::kMegabyte;
  forwarding::SpoolOptions options;
  options.min_free_bytes = 512 * sources::kMegabyte;
  options.free_bytes = [&free](const std::string&) { return std::optional<std::uint64_t>(free); };
  std::vector<std::string> notices;
  {
    SidsSpool spool(path, "https://db.example/", options);
    spool.Append("a=1");
    const std::string before = TempFolder::Read(path);
    free = 100 * sources::kMegabyte;
    for (int i = 2; i <= 50; ++i) spool.Append("a=" + std::to_string(i));
    EXPECT_EQ(TempFolder::Read(path), before);  // not a byte more
    EXPECT_FALSE(spool.Writing());
    EXPECT_EQ(spool.Size(), 50U);
    free = 2048 * sources::kMegabyte;
    spool.Retry();
    EXPECT_TRUE(spool.Writing());
    notices = spool.TakeNotices();
  }
  EXPECT_EQ(notices, (std::vector<std::string>{
                         "spool paused: " + folder.Folder() +
                             "/ has 100 MB free, less than 512 MB; frames wait in memory (at "
                             "most 100000) until space returns",
                         "spool resumed: " + folder.Folder() + "/ has 2048 MB free"}));
  SidsSpool reopened(path, "https://db.example/");
  EXPECT_EQ(reopened.Size(), 50U);
}

// A line longer than any form is damage: it is counted, and the forms around it are kept.
TEST_F(Spool, OverlongLineIsCountedAsDamaged) {
  const std::string text = "F 1 a=1\nF 2 " + std::string(3 << 20, 'x') + "\nF 3 a=3\n";
  TempFolder::Read(folder.Write("spool.txt", text));
  SidsSpool spool(path, "t");
  EXPECT_EQ(spool.DamagedLines(), 1U);
  EXPECT_EQ(Forms(spool), (std::vector<std::string>{"a=1", "a=3"}));
}

TEST_F(Spool, SecondLockOnTheSameFolderIsRefused) {
  forwarding::SpoolLock first(folder.File("sids-spool.lock"));
  ASSERT_TRUE(first.Held());
  forwarding::SpoolLock second(folder.File("sids-spool.lock"));
  EXPECT_FALSE(second.Held());
  EXPECT_NE(second.Error().find("another tlm-decoder"), std::string::npos);
}

}  // namespace
