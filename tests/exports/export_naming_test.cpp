#include "exports/export_naming.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "core/beacon_decoder.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

struct NamingCase {
  const char* name;
  friend void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.name; }
  const char* rx_time;  // of the one record held; nullptr for none
  const char* current_path;
  std::vector<std::string> file_list;
  exports::ExportFolders folders;
  std::optional<std::string> own_choice;
  const char* proposed;
  bool own = false;
};

class ExportProposalRule : public testing::TestWithParam<NamingCase> {};

TEST_P(ExportProposalRule, SaysWhatIsExportedInTheFolderUsedLast) {
  const NamingCase& c = GetParam();
  test_support::SessionFixture f;
  if (c.rx_time != nullptr) {
    f.Load(tools::BeaconFields{});
    f.session.current_rx_time = c.rx_time;
    core::DecodeFrame(f.session);
  }
  f.session.current_path = c.current_path;
  f.session.display.file_list = c.file_list;
  const exports::ExportProposal proposal =
      exports::ProposeExport(f.session, "csv", c.folders, c.own_choice);
  EXPECT_EQ(proposal.path, c.proposed);
  EXPECT_EQ(proposal.own_choice, c.own);
}

const std::vector<std::string> kDays = {"/arch/daily/2026-12-01.kss", "/arch/daily/2026-12-02.kss"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportProposalRule,
    testing::Values(NamingCase{"LiveInTheCaptureFolder",
                               "2026-12-14 17:19:30.000 UTC",
                               "",
                               {},
                               {"", "/var/tlm"},
                               std::nullopt,
                               "/var/tlm/live-2026-12-14.csv"},
                    NamingCase{"LiveInTheFolderUsedLast",
                               "2026-12-14 17:19:30.000 UTC",
                               "",
                               {},
                               {"/home/op/out", "/var/tlm"},
                               std::nullopt,
                               "/home/op/out/live-2026-12-14.csv"},
                    NamingCase{"LiveWithoutReceptionTime",
                               "",
                               "",
                               {},
                               {"", "/var/tlm/"},
                               std::nullopt,
                               "/var/tlm/live.csv"},
                    NamingCase{
                        "NothingHeld", nullptr, "", {}, {"", ""}, std::nullopt, "telemetry.csv"},
                    NamingCase{"FileBesideItselfFirst",
                               "2022-07-20 10:00:00 UTC",
                               "/data/pass.kss",
                               {"/data/pass.kss"},
                               {"", "/var/tlm"},
                               "/data/pass.csv",
                               "/data/pass.csv",
                               true},
                    NamingCase{"FileWithItsOwnNameTakenBeside",
                               "2022-07-20 10:00:00 UTC",
                               "/data/pass.kss",
                               {"/data/pass.kss"},
                               {"", ""},
                               "/data/pass_kss.csv",
                               "/data/pass_kss.csv",
                               true},
                    NamingCase{"FileInTheFolderUsedLast",
                               "2022-07-20 10:00:00 UTC",
                               "/data/pass.kss",
                               {"/data/pass.kss"},
                               {"/home/op/out", ""},
                               "/data/pass.csv",
                               "/home/op/out/pass.csv"},
                    NamingCase{"FolderByItsName",
                               "2026-12-01 00:00:00 UTC",
                               "/arch/daily/2026-12-02.kss",
                               kDays,
                               {"", ""},
                               "/arch/daily/2026-12-02.csv",
                               "/arch/daily.csv"},
                    NamingCase{"FolderInTheFolderUsedLast",
                               "2026-12-01 00:00:00 UTC",
                               "/arch/daily/2026-12-02.kss",
                               kDays,
                               {"/out", ""},
                               std::nullopt,
                               "/out/daily.csv"}),
    [](const testing::TestParamInfo<NamingCase>& info) { return info.param.name; });

// A file chosen in the save dialog: free, an earlier output of the export (asked), or refused.
TEST(CheckSavePath, TakesFreeNamesAsksForOwnOutputsAndRefusesTheRest) {
  test_support::TempFolder folder;
  const auto is_own = [](std::string_view line) { return line == "own header"; };
  const std::string own = folder.Write("own.csv", "own header\nrow\n");
  const std::string foreign = folder.Write("notes.csv", "my notes\n");
  const std::string input = folder.Write("pass.csv", "own header\n");
  using Verdict = exports::SaveCheck::Verdict;
  const struct {
    std::string path;
    Verdict verdict;
    const char* reason;
  } cases[] = {
      {folder.File("new.csv"), Verdict::kFree, ""},
      {folder.File("missing/new.csv"), Verdict::kFree, ""},
      {own, Verdict::kReplaceOwn, "own.csv was written by this program before. Replace it?"},
      {foreign, Verdict::kRefused,
       "notes.csv was not written by this program and is kept; choose another name"},
      {input, Verdict::kRefused, "pass.csv is a file that was read; choose another name"},
      {folder.Folder(), Verdict::kRefused, nullptr},
  };
  for (const auto& c : cases) {
    const exports::SaveCheck check = exports::CheckSavePath(c.path, {input}, is_own);
    EXPECT_EQ(check.verdict, c.verdict) << c.path;
    if (c.reason != nullptr) {
      EXPECT_EQ(check.reason, c.reason) << c.path;
    }
  }
}

}  // namespace
