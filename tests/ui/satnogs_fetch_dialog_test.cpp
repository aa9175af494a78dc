// File > Fetch from SatNOGS DB...: the dialog's choices, its token kept unshown, its fetch on a
// thread of its own with progress, and Cancel keeping what arrived. The fetch is a stand-in
// function here (FetchSatnogs itself is tested against the SatNOGS DB stand-in).
#include "ui/satnogs_fetch_dialog.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTest>
#include <atomic>
#include <filesystem>
#include <mutex>

#include "settings/satnogs_token.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using namespace std::chrono_literals;

constexpr int kGenerousMs = 60'000;

// What the dialog asked of the fetch, and what the fetch does.
struct FakeFetch {
  std::mutex mutex;
  std::vector<forwarding::SatnogsFetchOptions> asked;
  std::function<forwarding::SatnogsFetchResult(const forwarding::SatnogsFetchOptions&)> run =
      [](const forwarding::SatnogsFetchOptions&) { return forwarding::SatnogsFetchResult{}; };

  ui::SatnogsFetchDialog::Fetch Function() {
    return [this](const forwarding::SatnogsFetchOptions& options) {
      {
        const std::lock_guard lock(mutex);
        asked.push_back(options);
      }
      return run(options);
    };
  }
  std::size_t Calls() {
    const std::lock_guard lock(mutex);
    return asked.size();
  }
};

class SatnogsFetchDialogTest : public testing::Test {
 protected:
  ui::SatnogsFetchPlace Place() const {
    return {{{"PELIKO-5", 99001}, {"ORVANIX", 99002}},
            temp_.File("captures/satnogs"),
            "http://127.0.0.1:9/api",
            token_path_,
            ""};
  }
  bool WaitUntilDone(ui::SatnogsFetchDialog& dialog) {
    return QTest::qWaitFor([&] { return !dialog.Running(); }, kGenerousMs);
  }

  test_support::TempFolder temp_;
  std::string token_path_ = temp_.File("config/tlm-decoder/satnogs-db-token");
  FakeFetch fetch_;
};

TEST_F(SatnogsFetchDialogTest, TypedTokenIsKeptUnshownAndWhatArrivedIsTheOutcome) {
  fetch_.run = [](const forwarding::SatnogsFetchOptions& options) {
    options.progress({1, 100, 100, 0, ""});
    forwarding::SatnogsFetchResult result;
    result.complete = true;
    result.counts = {2, 150, 140, 0, ""};
    result.files = {options.folder + "/satnogs-99002-2026-12-13.csv",
                    options.folder + "/satnogs-99002-2026-12-14.csv"};
    return result;
  };
  ui::SatnogsFetchDialog dialog(Place(), fetch_.Function());
  dialog.Satellite().setCurrentIndex(1);
  dialog.Token().setText(QStringLiteral(" s3cret-token \n"));
  dialog.StartFetch();
  ASSERT_TRUE(WaitUntilDone(dialog));

  ASSERT_EQ(fetch_.Calls(), 1u);
  const forwarding::SatnogsFetchOptions& asked = fetch_.asked[0];
  EXPECT_EQ(asked.norad, 99002u);
  EXPECT_EQ(asked.token, "s3cret-token");
  EXPECT_EQ(asked.api, "http://127.0.0.1:9/api");
  EXPECT_EQ(asked.folder, temp_.File("captures/satnogs"));
  EXPECT_EQ(asked.since_ms, dialog.Since().dateTime().toMSecsSinceEpoch());
  EXPECT_FALSE(asked.until_ms.has_value());
  // The token is kept for next time, readable by its user alone, and not shown again.
  EXPECT_EQ(temp_.Read(token_path_), "s3cret-token\n");
  struct stat st {};
  ASSERT_EQ(::stat(token_path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(dialog.Token().text().isEmpty());
  EXPECT_EQ(dialog.Token().echoMode(), QLineEdit::Password);

  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.Outcome().complete);
  EXPECT_EQ(dialog.Outcome().files.size(), 2u);
  EXPECT_EQ(dialog.Outcome().line, "SatNOGS DB: 99002 140 frames added, 2 files");
}

// The kept token serves the next fetch; an unticked From leaves the start to the mirror.
TEST_F(SatnogsFetchDialogTest, KeptTokenServesTheNextFetch) {
  ASSERT_EQ(settings::WriteSatnogsToken(token_path_, "kept-one"), "");
  ui::SatnogsFetchDialog dialog(Place(), fetch_.Function());
  EXPECT_EQ(dialog.Token().placeholderText(), QStringLiteral("kept (type to replace)"));
  dialog.SinceBox().setChecked(false);
  dialog.StartFetch();
  ASSERT_TRUE(WaitUntilDone(dialog));
  ASSERT_EQ(fetch_.Calls(), 1u);
  EXPECT_EQ(fetch_.asked[0].token, "kept-one");
  EXPECT_EQ(fetch_.asked[0].norad, 99001u);
  EXPECT_FALSE(fetch_.asked[0].since_ms.has_value());
  // Nothing arrived: the dialog stays to say so.
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.FetchButton().isEnabled());
}

TEST_F(SatnogsFetchDialogTest, CancelEndsAWaitAndWhatArrivedStillOpens) {
  std::atomic<bool> waited_out{false};
  fetch_.run = [&](const forwarding::SatnogsFetchOptions& options) {
    forwarding::SatnogsFetchResult result;
    result.counts = {1, 100, 100, 0, "429: waiting 600 s as asked"};
    result.files = {options.folder + "/satnogs-99001-2026-12-14.csv"};
    options.progress(result.counts);
    // A wait that only Cancel ends within the test's patience.
    const bool cancelled = options.wait(600s);
    waited_out = !cancelled;
    result.failure = cancelled ? "cancelled" : "waited";
    result.resume_text = "2026-12-14T00:00:00Z";
    return result;
  };
  ui::SatnogsFetchDialog dialog(Place(), fetch_.Function());
  dialog.Token().setText(QStringLiteral("t"));
  dialog.StartFetch();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return dialog.Progress().text().contains(QStringLiteral("waiting 600 s")); },
      kGenerousMs));
  EXPECT_EQ(dialog.Progress().text(),
            QStringLiteral("1 page, 100 frames, 100 new; 429: waiting 600 s as asked"));
  EXPECT_FALSE(dialog.FetchButton().isEnabled());
  dialog.reject();  // Cancel
  ASSERT_TRUE(WaitUntilDone(dialog));
  EXPECT_FALSE(waited_out);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.Outcome().complete);
  EXPECT_EQ(dialog.Outcome().files.size(), 1u);
  EXPECT_EQ(dialog.Outcome().line,
            "SatNOGS DB: 99001 stopped after 100 frames added, 1 file: cancelled; the next fetch "
            "goes on from 2026-12-14T00:00:00Z");
}

struct ChoiceCase {
  const char* name;
  friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }
  QString satellite;  // typed into the satellite box
  bool span_backwards;
  const char* token;
  QString problem;  // "" when the fetch starts
  std::uint32_t norad;
};

class SatnogsFetchChoiceTest : public SatnogsFetchDialogTest,
                               public testing::WithParamInterface<ChoiceCase> {};

TEST_P(SatnogsFetchChoiceTest, ChoicesAreCheckedBeforeAnyFetch) {
  const ChoiceCase& c = GetParam();
  ui::SatnogsFetchDialog dialog(Place(), fetch_.Function());
  dialog.Satellite().setEditText(c.satellite);
  dialog.Token().setText(QString::fromLatin1(c.token));
  if (c.span_backwards) {
    dialog.UntilBox().setChecked(true);
    dialog.Since().setDateTime(QDateTime::currentDateTimeUtc().addDays(1));
  }
  dialog.StartFetch();
  ASSERT_TRUE(WaitUntilDone(dialog));
  if (c.problem.isEmpty()) {
    ASSERT_EQ(fetch_.Calls(), 1u);
    EXPECT_EQ(fetch_.asked[0].norad, c.norad);
  } else {
    EXPECT_EQ(fetch_.Calls(), 0u);
    EXPECT_EQ(dialog.Progress().text(), c.problem);
    // A refused token is not kept either.
    EXPECT_FALSE(std::filesystem::exists(token_path_));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SatnogsFetchChoiceTest,
    testing::Values(
        ChoiceCase{"TypedNoradId", QStringLiteral(" 44420 "), false, "t", {}, 44420},
        ChoiceCase{"NotANoradId", QStringLiteral("ISS"), false, "t",
                   QStringLiteral("not a NORAD ID: a whole number, such as 99001"), 0},
        ChoiceCase{"SpanBackwards", QStringLiteral("99001"), true, "t",
                   QStringLiteral("the span ends before it starts"), 0},
        ChoiceCase{"NoToken", QStringLiteral("99001"), false, "",
                   QStringLiteral("no token: type SatNOGS DB's API token (it is kept for next "
                                  "time)"),
                   0},
        ChoiceCase{"TokenOfTwoWords", QStringLiteral("99001"), false, "abc def",
                   QStringLiteral("the token holds a blank or a control character"), 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
