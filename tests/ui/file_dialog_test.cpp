#include "ui/file_dialog.hpp"

#include <gtest/gtest.h>

namespace {

using Kind = sources::DialogOutcome::Kind;

struct DialogCase {
  const char* name;
  QStringList paths;
  Kind kind;
  std::string file_names;
  friend void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.name; }
};

class DialogOutcomes : public testing::TestWithParam<DialogCase> {};

TEST_P(DialogOutcomes, FollowTheChosenPaths) {
  const DialogCase& c = GetParam();
  const sources::DialogOutcome outcome = ui::DialogOutcomeFromPaths(c.paths);
  EXPECT_EQ(outcome.kind, c.kind);
  EXPECT_EQ(outcome.file_names, c.file_names);
}

// Names that make the folder-and-names text exactly `length` characters long.
QStringList PathsOfTextLength(std::size_t length) {
  const QString folder = QStringLiteral("/d");  // text: "/d" then NUL + name for each file
  QStringList paths;
  std::size_t text = 2;
  for (int i = 0; text < length; ++i) {
    const std::size_t name_length = std::min<std::size_t>(100, length - text - 1);
    const QString name(static_cast<qsizetype>(name_length), QChar(u'a' + i % 26));
    paths << folder + QLatin1Char('/') + name;
    text += 1 + name_length;
  }
  return paths;
}

std::string Text(const QStringList& paths) {
  std::string text = "/d";
  for (const QString& path : paths) text += '\0' + path.mid(3).toStdString();
  return text;
}

const QStringList kLongest = PathsOfTextLength(ui::kMaxSelectionText);
const QStringList kTooLong = PathsOfTextLength(ui::kMaxSelectionText + 1);

const DialogCase kCases[] = {
    {"NothingChosenIsCancel", {}, Kind::kCancelled, ""},
    {"OneFileIsItsFullPath", {"/data/pass.kss"}, Kind::kChosen, "/data/pass.kss"},
    {"SeveralAreFolderAndNamesInDialogOrder",
     {"/data/c.kss", "/data/a.kss", "/data/b.kss"},
     Kind::kChosen,
     std::string("/data\0c.kss\0a.kss\0b.kss", 23)},
    {"TextOfExactlyTheLimitIsChosen", kLongest, Kind::kChosen, Text(kLongest)},
    {"TextOverTheLimitIsTooLong", kTooLong, Kind::kSelectionTooLong, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, DialogOutcomes, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DialogFilters, OfferTheirKindAndAllFiles) {
  EXPECT_EQ(ui::kKissFileFilter, QStringLiteral("KISS Files (*.kss);;All Files (*)"));
  EXPECT_EQ(ui::kSatnogsFileFilter, QStringLiteral("Log Files (*.csv);;All Files (*)"));
}

}  // namespace
