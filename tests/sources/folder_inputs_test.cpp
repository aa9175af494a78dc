// Folders among the inputs: what each gives, in which order, and why one gives nothing.
#include "sources/folder_inputs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.hpp"

namespace {

using sources::FileKind;
using test_support::TempFolder;

// One layout of the folder "in" and the optional kind to keep. The three inputs are always
// out.kss, in and z.csv, and only "in" exists.
struct FolderCase {
  const char* name;
  std::vector<std::string> entries;  // written in the folder "in"; a name ending in / a subfolder
  std::optional<FileKind> kind;
  std::vector<std::string> files;  // expected, relative to the test's folder
  std::string reason;              // why "in" gives nothing, when it does
};

// Only files directly inside the folder count. They need a .kss or .csv extension in any letter
// case and come sorted by name. notes.txt, a file named kss, x.kss.bak, the subfolder old and its
// file are left out. A folder named sub.kss is not a file, so NothingOfTheKind finds nothing.
const FolderCase kFolderCases[] = {
    {"NameOrderWithExtensionsInAnyCase",
     {"2022-07-21_.kss", "b.CSV", "2022-07-20_.kss", "notes.txt", "a.Kss", "old/", "old/x.kss",
      "kss", "x.kss.bak"},
     std::nullopt,
     {"out.kss", "in/2022-07-20_.kss", "in/2022-07-21_.kss", "in/a.Kss", "in/b.CSV", "z.csv"},
     ""},
    {"CapturesOnlyForKiss",
     {"b.csv", "a.kss"},
     FileKind::kKiss,
     {"out.kss", "in/a.kss", "z.csv"},
     ""},
    {"ExportsOnlyForSatnogs",
     {"b.csv", "a.kss"},
     FileKind::kSatnogs,
     {"out.kss", "in/b.csv", "z.csv"},
     ""},
    {"EmptyFolder",
     {},
     std::nullopt,
     {"out.kss", "z.csv"},
     "no *.kss or *.csv file in this folder"},
    {"NothingOfTheKind",
     {"b.csv", "sub.kss/"},
     FileKind::kKiss,
     {"out.kss", "z.csv"},
     "no *.kss file in this folder"},
};

class ExpandFoldersTest : public testing::TestWithParam<FolderCase> {};

TEST_P(ExpandFoldersTest, FolderGivesItsFilesInPlace) {
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "in");
  for (const std::string& entry : GetParam().entries) {
    if (entry.ends_with('/')) {
      std::filesystem::create_directory(folder.Path() / "in" / entry);
    } else {
      folder.Write("in/" + entry, "\xC0");
    }
  }
  // Paths that are no folders stay where they are, whether they exist or not.
  const sources::FolderInputs inputs = sources::ExpandFolders(
      {folder.File("out.kss"), folder.File("in"), folder.File("z.csv")}, GetParam().kind);

  // Expected names are relative to the test folder, so they become full paths the same way the
  // inputs did.
  std::vector<std::string> expected;
  for (const std::string& file : GetParam().files) expected.push_back(folder.File(file));
  EXPECT_EQ(inputs.files, expected);
  // A folder that yields nothing drops out of files and is reported once in unreadable, by its own
  // path with the reason text.
  if (GetParam().reason.empty()) {
    EXPECT_TRUE(inputs.unreadable.empty());
  } else {
    ASSERT_EQ(inputs.unreadable.size(), 1u);
    EXPECT_EQ(inputs.unreadable[0].path, folder.File("in"));
    EXPECT_EQ(inputs.unreadable[0].error, GetParam().reason);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExpandFoldersTest, testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExpandFolders, BrokenLinkIsListedForItsReaderToSayWhy) {
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "in");
  std::filesystem::create_symlink(folder.File("missing.kss"), folder.Path() / "in" / "a.kss");
  // The link's target is missing, yet it is listed as a file and not as unreadable, so reading it
  // later reports the error.
  const sources::FolderInputs inputs = sources::ExpandFolders({folder.File("in")});
  EXPECT_EQ(inputs.files, std::vector<std::string>{folder.File("in/a.kss")});
  EXPECT_TRUE(inputs.unreadable.empty());
}

}  // namespace
