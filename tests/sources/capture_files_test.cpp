/*
 * Exercises CaptureFiles, which appends byte pieces to files by path and returns no value on
 * success or the reason as text on failure. The tests check that it keeps at most kKeptOpen files
 * open while writing to more, that it makes missing folders, and that it appends to existing
 * files.
 */
#include "sources/capture_files.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/temp_folder.hpp"

namespace {

using test_support::TempFolder;

TEST(CaptureFiles, FilesTakingTurnsEachGetTheirOwnBytesInOrderWithFewFilesOpen) {
  TempFolder folder;
  sources::CaptureFiles files;
  std::map<std::string, std::string> expected;
  // Six files used in turn, more than are kept open, so files are closed and opened again.
  for (int i = 0; i < 30; ++i) {
    const std::string path = folder.File("day" + std::to_string(i % 6) + ".kss");
    const std::string head = "<" + std::to_string(i) + ">";
    const std::string body = std::string(static_cast<std::size_t>(i), 'x');
    // The empty middle piece adds no bytes, so each turn leaves the head followed by the body in
    // that file.
    ASSERT_EQ(files.Append(path, {head, "", body}), std::nullopt) << path;
    expected[path] += head + body;
    EXPECT_LE(files.OpenCount(), sources::CaptureFiles::kKeptOpen);
  }
  // Files read only after all thirty turns, so bytes written before a file was closed and reopened
  // must still be there.
  for (const auto& [path, bytes] : expected) EXPECT_EQ(TempFolder::Read(path), bytes) << path;
}

TEST(CaptureFiles, MissingFolderIsMadeAndAnExistingFileIsAppendedTo) {
  TempFolder folder;
  const std::string existing = folder.Write("old.kss", "earlier");
  const std::string nested = folder.File("a/b/new.kss");
  sources::CaptureFiles files;

  EXPECT_EQ(files.Append(existing, {"+1"}), std::nullopt);
  EXPECT_EQ(files.Append(nested, {"first"}), std::nullopt);

  EXPECT_EQ(TempFolder::Read(existing), "earlier+1");
  EXPECT_EQ(TempFolder::Read(nested), "first");
}

TEST(CaptureFiles, PathThatCannotBeAFileGivesTheReason) {
  TempFolder folder;
  sources::CaptureFiles files;
  // A folder cannot be opened as a file, so the system's reason comes back and no file stays open.
  EXPECT_EQ(files.Append(folder.Folder(), {"x"}), std::string("Is a directory"));
  EXPECT_EQ(files.OpenCount(), 0U);
}

}  // namespace
