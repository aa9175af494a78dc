#include "ui/keys_page.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <span>

namespace ui {

namespace {

struct KeyRow {
  const char* keys;  // never broken: "Ctrl+Shift+O" is one thing to press
  const char* action;
};

constexpr KeyRow kKeys[] = {
    {"Ctrl+O", "Open KISS File"},
    {"Ctrl+Shift+O", "Open SatNOGS CSV"},
    {"Ctrl+Alt+O", "Open Folder (every capture and export in it)"},
    {"Ctrl+G", "Go to record or time (a zoomed chart moves to it)"},
    {"Ctrl+Q", "Exit"},
    {"Alt+F, Alt+T, Alt+V, Alt+I", "open the File, TLM File, View and Info menus"},
    {"F1", "this page"},
    {"Left, Right", "previous, next record (chart or navigator focused)"},
    {"PgUp, PgDn", "ten records back, forward"},
    {"Home, End", "first, last record"},
    {"Esc", "dismiss the failure or alarm on the status line"},
};

constexpr KeyRow kMouse[] = {
    {"click on a channel", "charts that channel"},
    {"Shift+click on a channel", "charts the group of three it belongs to"},
    {"click on the chart", "shows the record of the point"},
    {"wheel on the chart", "zooms (over an axis: that axis alone)"},
    {"Ctrl+wheel on the chart", "zooms time alone"},
    {"drag on the chart", "moves the view"},
    {"double-click on the chart", "shows everything again"},
    {"right click on the chart", "saves the chart"},
    {"click on an alarm or a pass", "shows its record"},
    {"drop files or folders", "opens them (a folder: its *.kss and *.csv)"},
};

// Two columns with room between them; the first never wraps, the second wraps in its own.
QString Table(std::span<const KeyRow> rows) {
  QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
  for (const KeyRow& row : rows) {
    html += QStringLiteral(
                "<tr><td style=\"white-space:nowrap\">%1&nbsp;&nbsp;&nbsp;</td>"
                "<td>%2</td></tr>")
                .arg(QLatin1String(row.keys), QString::fromLatin1(row.action).toHtmlEscaped());
  }
  return html + QStringLiteral("</table>");
}

}  // namespace

QString KeysPageText() {
  return QStringLiteral("<h3>Keys</h3>") + Table(kKeys) + QStringLiteral("<h3>Mouse</h3>") +
         Table(kMouse) +
         QStringLiteral("<p>File &gt; Open Recent reopens the last ten files and folders.</p>");
}

QWidget* ShowKeysPage(QWidget* parent) {
  auto* page = parent->findChild<QDialog*>(QStringLiteral("KeysPage"));
  if (page == nullptr) {
    page = new QDialog(parent);
    page->setObjectName(QStringLiteral("KeysPage"));
    page->setWindowTitle(QStringLiteral("Keys and mouse"));
    auto* layout = new QVBoxLayout(page);
    auto* text = new QLabel(KeysPageText(), page);
    text->setObjectName(QStringLiteral("KeysText"));
    text->setTextFormat(Qt::RichText);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, page);
    QObject::connect(buttons, &QDialogButtonBox::rejected, page, &QDialog::reject);
    layout->addWidget(buttons);
  }
  page->show();  // not modal: the operator tries the keys in the main window meanwhile
  page->raise();
  page->activateWindow();
  return page;
}

}  // namespace ui
