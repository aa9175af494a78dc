// The main window's desktop manners: keyboard shortcuts of the File menu, File > Open Recent,
// files and folders dropped on the window, the keys page on F1 and a title that names what is
// open.

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include "core/status_line.hpp"
#include "sources/folder_inputs.hpp"
#include "sources/recent_entries.hpp"
#include "ui/dropped_files.hpp"
#include "ui/form1.hpp"
#include "ui/keys_page.hpp"
#include "ui/recent_files.hpp"

namespace ui {

namespace {

QString FromPath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

void Form1::BuildDesktopManners() {
  setAcceptDrops(true);
  open_kiss_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  open_satnogs_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  if (auto* exit = findChild<QAction*>(QStringLiteral("MenuFileExit"))) {
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  }
  if (auto* file = menuBar()->findChild<QMenu*>(QStringLiteral("MnuFile"))) {
    open_folder_ = new QAction(QStringLiteral("Open Fol&der..."), file);
    open_folder_->setObjectName(QStringLiteral("MnuOpenFolder"));
    open_folder_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O));
    connect(open_folder_, &QAction::triggered, this, &Form1::MnuOpenFolder_Click);
    file->insertAction(forward_sids_, open_folder_);
    recent_menu_ = new QMenu(QStringLiteral("Open &Recent"), file);
    recent_menu_->setObjectName(QStringLiteral("MnuOpenRecent"));
    file->insertMenu(forward_sids_, recent_menu_);
    connect(recent_menu_, &QMenu::aboutToShow, this, &Form1::FillRecentMenu);
    FillRecentMenu();
  }
  // F1 works wherever the focus is in the window; the View menu shows the key.
  QAction* keys = new QAction(QStringLiteral("&Keys and mouse"), this);
  keys->setObjectName(QStringLiteral("MnuKeys"));
  keys->setShortcut(QKeySequence(Qt::Key_F1));
  connect(keys, &QAction::triggered, this, [this] { ShowKeysPage(this); });
  if (auto* view = menuBar()->findChild<QMenu*>(QStringLiteral("MnuView"))) {
    view->addSeparator();
    view->addAction(keys);
  } else {
    addAction(keys);
  }
}

void Form1::FillRecentMenu() {
  recent_menu_->clear();
  const QStringList files = RecentFiles();
  for (int i = 0; i < files.size(); ++i) {
    // "&1" .. "&9", "1&0": the digit opens the entry from the keyboard.
    const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
    QAction* entry = recent_menu_->addAction(number + QLatin1Char(' ') + files[i]);
    entry->setObjectName(QStringLiteral("MnuRecent_%1").arg(i));
    entry->setToolTip(files[i]);
    const QString path = files[i];
    connect(entry, &QAction::triggered, this,
            [this, path] { OpenPaths({QFile::encodeName(path).toStdString()}); });
  }
  if (files.isEmpty()) {
    recent_menu_->addAction(QStringLiteral("(no file opened yet)"))->setEnabled(false);
    return;
  }
  recent_menu_->addSeparator();
  QAction* clear = recent_menu_->addAction(QStringLiteral("Clear the list"));
  clear->setObjectName(QStringLiteral("MnuRecentClear"));
  connect(clear, &QAction::triggered, this, [this] {
    ForgetRecentFiles();
    FillRecentMenu();
  });
}

void Form1::MnuOpenFolder_Click() {
  if (session_.display.batch_running) return;
  const std::optional<QString> folder = folder_question_ ? folder_question_() : std::nullopt;
  if (!folder) return;
  OpenPaths({QFile::encodeName(*folder).toStdString()});
}

void Form1::OpenPaths(std::vector<std::string> paths) {
  core::DismissFailure(session_.display);
  const std::vector<std::string> named = paths;
  AfterOpening(sources::OpenFiles(session_, std::move(paths)), named);
}

void Form1::AfterOpening(const sources::OpenOutcome& outcome,
                         const std::vector<std::string>& named) {
  QStringList entries;
  for (const std::string& path : sources::RecentEntries(named, outcome)) {
    entries.append(FromPath(path));
  }
  RememberRecentFiles(entries);
  if (recent_menu_ != nullptr) FillRecentMenu();
  Render();
}

void Form1::ShowTitle() {
  QString title = QString::fromLatin1(kWindowCaption);
  const std::string& subject = session_.display.opened_subject;
  if (!subject.empty()) {
    const int records = session_.RecordCount();
    title = QString::fromStdString(subject) +
            (records == 1 ? QStringLiteral(", 1 record")
                          : QStringLiteral(", %1 records").arg(records)) +
            QStringLiteral(" - ") + title;
  }
  if (windowTitle() != title) setWindowTitle(title);
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
  if (!session_.display.batch_running && event->mimeData()->hasUrls() &&
      CarriesLocalFiles(event->mimeData()->urls())) {
    event->acceptProposedAction();
  }
}

void Form1::dropEvent(QDropEvent* event) {
  if (!event->mimeData()->hasUrls()) return;
  std::vector<std::string> paths = DroppedPaths(event->mimeData()->urls());
  event->acceptProposedAction();
  // A drop that gives nothing to read leaves what is shown as it is.
  if (sources::ExpandFolders(paths).files.empty()) {
    core::ShowFailure(session_.display,
                      "nothing to open: no *.kss or *.csv file in what was dropped");
    Render();
    return;
  }
  OpenPaths(std::move(paths));
}

}  // namespace ui
