#include "ui/satnogs_fetch_dialog.hpp"

#include <QDateTime>
#include <QFormLayout>
#include <QTimeZone>
#include <QVBoxLayout>
#include <cstdlib>

#include "forwarding/satnogs_fetch_text.hpp"
#include "settings/configuration.hpp"
#include "settings/satnogs_token.hpp"

namespace ui {

namespace {

constexpr char kDateTimeForm[] = "yyyy-MM-dd HH:mm";
constexpr int kDefaultDaysBack = 7;

std::int64_t MsOf(const QDateTimeEdit& edit) { return edit.dateTime().toMSecsSinceEpoch(); }

void SetUpUtcEdit(QDateTimeEdit& edit, const QDateTime& value) {
  edit.setTimeSpec(Qt::UTC);
  edit.setDisplayFormat(QString::fromLatin1(kDateTimeForm));
  edit.setCalendarPopup(true);
  edit.setDateTime(value);
}

}  // namespace

SatnogsFetchDialog::SatnogsFetchDialog(SatnogsFetchPlace place, Fetch fetch, QWidget* parent)
    : QDialog(parent), place_(std::move(place)), fetch_(std::move(fetch)) {
  setWindowTitle(QStringLiteral("Fetch from SatNOGS DB"));
  setObjectName(QStringLiteral("SatnogsFetchDialog"));
  // It reads as the window that opened it does: the classic palette under any desktop theme.
  if (parent != nullptr) setPalette(parent->palette());
  satellite_.setEditable(true);
  for (const auto& [name, norad] : place_.satellites) {
    satellite_.addItem(QStringLiteral("%1 (%2)").arg(QString::fromStdString(name)).arg(norad),
                       norad);
  }
  satellite_.setToolTip(QStringLiteral("A satellite of conf.ini, or any NORAD ID typed in"));
  satellite_.lineEdit()->setPlaceholderText(QStringLiteral("NORAD ID"));

  const QDateTime now = QDateTime::currentDateTimeUtc();
  since_box_.setText(QStringLiteral("From (UTC):"));
  since_box_.setChecked(true);
  since_box_.setToolTip(
      QStringLiteral("Unticked: from an hour before the newest frame held (late uploads), or "
                     "the whole history when none is held"));
  SetUpUtcEdit(since_, now.addDays(-kDefaultDaysBack));
  until_box_.setText(QStringLiteral("Until (UTC):"));
  until_box_.setToolTip(QStringLiteral("Unticked: until now"));
  SetUpUtcEdit(until_, now);
  until_.setEnabled(false);
  connect(&since_box_, &QCheckBox::toggled, &since_, &QWidget::setEnabled);
  connect(&until_box_, &QCheckBox::toggled, &until_, &QWidget::setEnabled);

  token_.setEchoMode(QLineEdit::Password);
  const bool kept = settings::ReadSatnogsToken(place_.token_path).error.empty();
  token_.setPlaceholderText(kept ? QStringLiteral("kept (type to replace)")
                            : !place_.environment_token.empty()
                                ? QStringLiteral("from SATNOGS_DB_TOKEN")
                                : QStringLiteral("SatNOGS DB API token"));
  token_.setToolTip(QStringLiteral("Kept in %1, readable by you alone")
                        .arg(QString::fromStdString(place_.token_path)));

  folder_.setText(QString::fromStdString(place_.folder));
  folder_.setWordWrap(true);
  folder_.setTextInteractionFlags(Qt::TextSelectableByMouse);
  busy_.setRange(0, 0);
  busy_.setVisible(false);
  progress_.setWordWrap(true);
  progress_.setMinimumWidth(360);

  fetch_button_ = buttons_.addButton(QStringLiteral("&Fetch"), QDialogButtonBox::AcceptRole);
  cancel_button_ = buttons_.addButton(QDialogButtonBox::Cancel);
  fetch_button_->setDefault(true);
  connect(fetch_button_, &QPushButton::clicked, this, &SatnogsFetchDialog::StartFetch);
  connect(cancel_button_, &QPushButton::clicked, this, &SatnogsFetchDialog::reject);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Satellite:"), &satellite_);
  form->addRow(&since_box_, &since_);
  form->addRow(&until_box_, &until_);
  form->addRow(QStringLiteral("&Token:"), &token_);
  form->addRow(QStringLiteral("Into:"), &folder_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(&busy_);
  layout->addWidget(&progress_);
  layout->addWidget(&buttons_);
}

SatnogsFetchDialog::~SatnogsFetchDialog() {
  if (thread_ == nullptr) return;
  {
    const std::lock_guard lock(mutex_);
    cancel_ = true;
  }
  wake_.notify_all();
  thread_->wait();
  delete thread_;
}

std::optional<std::uint32_t> SatnogsFetchDialog::ChosenNorad() const {
  const int index = satellite_.currentIndex();
  if (index >= 0 && satellite_.currentText() == satellite_.itemText(index)) {
    return satellite_.itemData(index).toUInt();
  }
  return settings::NoradId(satellite_.currentText().trimmed().toStdString());
}

std::optional<std::string> SatnogsFetchDialog::ChosenToken(std::string& problem) {
  const std::string typed = token_.text().toStdString();
  if (!typed.empty()) {
    std::string token = settings::CleanSatnogsToken(typed, problem);
    if (token.empty()) return std::nullopt;
    // Kept for the next fetch; the field never shows it again.
    const std::string failure = settings::WriteSatnogsToken(place_.token_path, token);
    if (!failure.empty()) {
      problem = "cannot keep the token: " + failure;
      return std::nullopt;
    }
    token_.clear();
    token_.setPlaceholderText(QStringLiteral("kept (type to replace)"));
    return token;
  }
  const settings::SatnogsToken kept = settings::ReadSatnogsToken(place_.token_path);
  if (kept.error.empty()) return kept.token;
  if (!place_.environment_token.empty()) {
    std::string token = settings::CleanSatnogsToken(place_.environment_token, problem);
    if (!token.empty()) return token;
    problem = "SATNOGS_DB_TOKEN: " + problem;
    return std::nullopt;
  }
  problem = kept.missing ? "no token: type SatNOGS DB's API token (it is kept for next time)"
                         : "cannot read the kept token " + place_.token_path + ": " + kept.error;
  return std::nullopt;
}

void SatnogsFetchDialog::ShowProblem(const QString& text) {
  progress_.setText(text);
  emit ProgressChanged();
}

void SatnogsFetchDialog::StartFetch() {
  if (Running()) return;
  const std::optional<std::uint32_t> norad = ChosenNorad();
  if (!norad) return ShowProblem(QStringLiteral("not a NORAD ID: a whole number, such as 99001"));
  if (place_.folder.empty()) {
    return ShowProblem(QStringLiteral("no data folder to keep the fetched frames in"));
  }
  if (since_box_.isChecked() && until_box_.isChecked() && MsOf(until_) <= MsOf(since_)) {
    return ShowProblem(QStringLiteral("the span ends before it starts"));
  }
  std::string problem;
  const std::optional<std::string> token = ChosenToken(problem);
  if (!token) return ShowProblem(QString::fromStdString(problem));

  forwarding::SatnogsFetchOptions options;
  options.api = place_.api;
  options.token = *token;
  options.norad = *norad;
  options.folder = place_.folder;
  if (since_box_.isChecked()) options.since_ms = MsOf(since_);
  if (until_box_.isChecked()) options.until_ms = MsOf(until_);
  options.progress = [this](const forwarding::SatnogsFetchProgress& progress) {
    {
      const std::lock_guard lock(mutex_);
      progress_now_ = progress;
    }
    QMetaObject::invokeMethod(this, &SatnogsFetchDialog::ShowProgress, Qt::QueuedConnection);
    return cancel_.load();
  };
  // A wait (429, a retry's back-off) ends at once on Cancel.
  options.wait = [this](std::chrono::milliseconds span) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, span, [this] { return cancel_.load(); });
    return cancel_.load();
  };

  norad_ = *norad;
  cancel_ = false;
  result_ = {};
  progress_now_ = {};
  thread_ = QThread::create([this, options] { result_ = fetch_(options); });
  connect(thread_, &QThread::finished, this, &SatnogsFetchDialog::Finished);
  for (QWidget* choice : std::initializer_list<QWidget*>{&satellite_, &since_box_, &since_,
                                                         &until_box_, &until_, &token_}) {
    choice->setEnabled(false);
  }
  fetch_button_->setEnabled(false);
  busy_.setVisible(true);
  ShowProgress();
  thread_->start();
}

void SatnogsFetchDialog::ShowProgress() {
  forwarding::SatnogsFetchProgress progress;
  {
    const std::lock_guard lock(mutex_);
    progress = progress_now_;
  }
  progress_.setText(QString::fromStdString(forwarding::SatnogsProgressText(progress)));
  emit ProgressChanged();
}

void SatnogsFetchDialog::Finished() {
  thread_->wait();
  delete thread_;
  thread_ = nullptr;
  outcome_ = {result_.files, forwarding::SatnogsFetchLine(norad_, result_, "fetch"),
              result_.complete && result_.failure.empty()};
  busy_.setVisible(false);
  progress_.setText(QString::fromStdString(outcome_.line));
  for (QWidget* choice : std::initializer_list<QWidget*>{&satellite_, &since_box_, &token_}) {
    choice->setEnabled(true);
  }
  since_.setEnabled(since_box_.isChecked());
  until_box_.setEnabled(true);
  until_.setEnabled(until_box_.isChecked());
  fetch_button_->setEnabled(true);
  cancel_button_->setEnabled(true);
  emit ProgressChanged();
  // What arrived opens, a cancelled or stopped run's too; a run that brought nothing stays to
  // say why.
  if (!outcome_.files.empty()) accept();
}

void SatnogsFetchDialog::reject() {
  if (!Running()) return QDialog::reject();
  {
    const std::lock_guard lock(mutex_);
    cancel_ = true;
  }
  wake_.notify_all();
  cancel_button_->setEnabled(false);
  progress_.setText(progress_.text() + QStringLiteral(" (cancelling)"));
}

SatnogsFetchPlace SatnogsFetchPlaceOf(const settings::SidsKeys& keys,
                                      const std::optional<std::string>& api,
                                      const std::string& capture_folder,
                                      const settings::Environment& env) {
  SatnogsFetchPlace place;
  if (const auto norad = settings::NoradId(keys.norad_peliko5.value_or(""))) {
    place.satellites.emplace_back("PELIKO-5", *norad);
  }
  if (const auto norad = settings::NoradId(keys.norad_orvanix.value_or(""))) {
    place.satellites.emplace_back("ORVANIX", *norad);
  }
  if (!capture_folder.empty()) {
    place.folder = capture_folder;
    if (place.folder.back() != '/') place.folder += '/';
    place.folder += "satnogs";
  }
  place.api = api.value_or(std::string(forwarding::kSatnogsDbApi));
  place.token_path = settings::SatnogsTokenPath(env);
  if (const char* token = std::getenv("SATNOGS_DB_TOKEN")) place.environment_token = token;
  return place;
}

std::optional<SatnogsFetchOutcome> FetchFromSatnogsDb(QWidget* parent,
                                                      const SatnogsFetchPlace& place) {
  SatnogsFetchDialog dialog(place, forwarding::FetchSatnogs, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Outcome();
}

}  // namespace ui
