#pragma once
// File > Fetch from SatNOGS DB...: the frames every station uploaded for one satellite, fetched
// into the local mirror (forwarding/satnogs_db_fetch.hpp) and then opened as the open command
// opens files. The operator picks the satellite (the NORAD IDs of conf.ini, or any NORAD ID
// typed in), the span (from: the newest frame held less an hour when not ticked; until: now when
// not ticked) and, once, the API token: a password field whose text is kept in
// ~/.config/tlm-decoder/satnogs-db-token (mode 0600) and never shown again. The fetch runs on a
// thread of its own; the dialog shows its pages, frames and waits, and Cancel ends it keeping
// what arrived, which then opens too.
//   PELIKO-5 (99001), from 2026-12-01 00:00 UTC, Fetch
//     => "12 pages, 1,180 frames, 1,180 new" ... then <capture folder>/satnogs/satnogs-99001-*.csv
//        open

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forwarding/satnogs_db_fetch.hpp"
#include "settings/configuration.hpp"
#include "settings/folders.hpp"

namespace ui {

struct SatnogsFetchPlace {
  std::vector<std::pair<std::string, std::uint32_t>> satellites;  // {"PELIKO-5", 99001}
  std::string folder;             // where the day files go ("" when the station has no data folder)
  std::string api;                // SATNOGS_DB_API or SatNOGS DB's own
  std::string token_path;         // where the window keeps the token
  std::string environment_token;  // SATNOGS_DB_TOKEN, used when none is kept
};

// What a fetch from the window brought: the day files to open and the line that says how it went.
struct SatnogsFetchOutcome {
  std::vector<std::string> files;
  std::string line;
  bool complete = false;
};

class SatnogsFetchDialog final : public QDialog {
  Q_OBJECT

 public:
  using Fetch =
      std::function<forwarding::SatnogsFetchResult(const forwarding::SatnogsFetchOptions&)>;

  SatnogsFetchDialog(SatnogsFetchPlace place, Fetch fetch, QWidget* parent = nullptr);
  // A fetch under way is cancelled and waited for.
  ~SatnogsFetchDialog() override;

  // Fetch: checks the choices and starts the run; a problem is shown instead.
  void StartFetch();
  bool Running() const { return thread_ != nullptr; }
  const SatnogsFetchOutcome& Outcome() const { return outcome_; }

  QComboBox& Satellite() { return satellite_; }
  QCheckBox& SinceBox() { return since_box_; }
  QDateTimeEdit& Since() { return since_; }
  QCheckBox& UntilBox() { return until_box_; }
  QLineEdit& Token() { return token_; }
  QLabel& Progress() { return progress_; }
  QPushButton& FetchButton() { return *fetch_button_; }
  QPushButton& CancelButton() { return *cancel_button_; }

  // Cancel while fetching ends the run (what arrived is kept and opens); otherwise it closes.
  void reject() override;

 signals:
  void ProgressChanged();

 private:
  std::optional<std::uint32_t> ChosenNorad() const;
  // The token typed (kept for next time), else the one kept, else the environment's.
  std::optional<std::string> ChosenToken(std::string& problem);
  void ShowProgress();
  void Finished();
  void ShowProblem(const QString& text);

  SatnogsFetchPlace place_;
  Fetch fetch_;
  QComboBox satellite_;
  QCheckBox since_box_;
  QDateTimeEdit since_;
  QCheckBox until_box_;
  QDateTimeEdit until_;
  QLineEdit token_;
  QLabel folder_;
  QProgressBar busy_;
  QLabel progress_;
  QDialogButtonBox buttons_;
  QPushButton* fetch_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;

  QThread* thread_ = nullptr;
  std::uint32_t norad_ = 0;
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;  // guards progress_now_ and wakes a wait on Cancel
  std::condition_variable wake_;
  forwarding::SatnogsFetchProgress progress_now_;
  forwarding::SatnogsFetchResult result_;
  SatnogsFetchOutcome outcome_;
};

// Where the window fetches to: the satellites conf.ini names, <capture folder>/satnogs, the token
// kept in the config folder.
SatnogsFetchPlace SatnogsFetchPlaceOf(const settings::SidsKeys& keys,
                                      const std::optional<std::string>& api,
                                      const std::string& capture_folder,
                                      const settings::Environment& env);

// Runs the dialog; the outcome of its last fetch when it brought files, else none.
std::optional<SatnogsFetchOutcome> FetchFromSatnogsDb(QWidget* parent,
                                                      const SatnogsFetchPlace& place);

}  // namespace ui
