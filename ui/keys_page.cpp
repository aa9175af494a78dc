#include "ui/keys_page.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace ui {

QString KeysPageText() {
  return QStringLiteral(
      "<h3>Keys</h3><table>"
      "<tr><td>Ctrl+O</td><td>Open KISS File</td></tr>"
      "<tr><td>Ctrl+Shift+O</td><td>Open SatNOGS CSV</td></tr>"
      "<tr><td>Ctrl+Alt+O</td><td>Open Folder (every capture and export in it)</td></tr>"
      "<tr><td>Ctrl+G</td><td>Go to record or time (a zoomed chart moves to it)</td></tr>"
      "<tr><td>Ctrl+Q</td><td>Exit</td></tr>"
      "<tr><td>F1</td><td>this page</td></tr>"
      "<tr><td>Left, Right</td><td>previous, next record (chart or navigator focused)</td></tr>"
      "<tr><td>PgUp, PgDn</td><td>a page of records back, forward</td></tr>"
      "<tr><td>Home, End</td><td>first, last record</td></tr>"
      "</table>"
      "<h3>Mouse</h3><table>"
      "<tr><td>click on the chart</td><td>shows the record of the point</td></tr>"
      "<tr><td>right click on the chart</td><td>saves the chart</td></tr>"
      "<tr><td>click on a channel</td><td>charts that channel</td></tr>"
      "<tr><td>drop files or folders</td><td>opens them (a folder: its *.kss and *.csv)</td></tr>"
      "</table>"
      "<p>File &gt; Open Recent reopens the last ten files.</p>");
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
