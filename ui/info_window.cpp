#include "ui/info_window.hpp"

#include <QDate>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScreen>

#include "ui/artwork.hpp"
#include "ui/classic_palette.hpp"
#include "ui/window_fonts.hpp"

namespace ui {

namespace {

QLabel* PlaceLabel(QWidget* parent, const QString& name, const QString& text, QRect geometry) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  return label;
}

// A home page or mail line: a caption and, further right, the value in blue, underlined.
void PlaceLinkLine(QWidget* parent, const QString& caption_name, const QString& caption,
                   const QString& value_name, const QString& value, int y) {
  PlaceLabel(parent, caption_name, caption, QRect(8, y, 57, 17));
  QLabel* link = PlaceLabel(parent, value_name, value, QRect(72, y, 177, 17));
  QFont font = link->font();
  font.setUnderline(true);
  link->setFont(font);
  QPalette palette = link->palette();
  palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
  link->setPalette(palette);
  link->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

}  // namespace

Info::Info(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Info"));
  setWindowTitle(QStringLiteral("Info"));
  setWindowIcon(AppIcon());
  setFont(SansFont(kDefaultPointSize));
  setFixedSize(kInfoWidth, kInfoHeight);
  // The classic light palette, whatever the desktop's, on white.
  QPalette white = ClassicPalette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);

  QLabel* title =
      PlaceLabel(this, QStringLiteral("Label1"),
                 QStringLiteral("ORVANIX / PELIKO-5 Telemetry Decoder"), QRect(8, 8, 393, 25));
  title->setFont(SansFont(kInfoTitlePointSize));

  PlaceLabel(this, QStringLiteral("Label3"), QStringLiteral("Decodes the beacons of two cubesats"),
             QRect(8, 40, 233, 17));
  PlaceLabel(this, QStringLiteral("Label10"),
             QStringLiteral("for radio amateurs and ground stations."), QRect(8, 56, 233, 17));
  QLabel* team = PlaceLabel(this, QStringLiteral("Label8"),
                            QStringLiteral("The tlm-decoder developers"), QRect(8, 72, 233, 17));
  team->setFont(SansFont(kDefaultPointSize, true));

  auto* version_frame = new QFrame(this);
  version_frame->setObjectName(QStringLiteral("Frame1"));
  version_frame->setFrameShape(QFrame::Box);
  version_frame->setFrameShadow(QFrame::Sunken);
  version_frame->setGeometry(8, 96, 233, 41);
  version_line_ =
      PlaceLabel(version_frame, QStringLiteral("Label2"), QString(), QRect(8, 16, 209, 17));
  version_line_->setAlignment(Qt::AlignCenter);

  PlaceLinkLine(this, QStringLiteral("Label6"), QStringLiteral("Web:"), QStringLiteral("Label4"),
                QStringLiteral("https://example.org/tlm-decoder"), 152);
  PlaceLinkLine(this, QStringLiteral("Label7"), QStringLiteral("Mail:"), QStringLiteral("Label5"),
                QStringLiteral("tlm-decoder@example.org"), 168);

  QLabel* picture = PlaceLabel(this, QStringLiteral("Image1"), QString(), QRect(256, 40, 300, 200));
  picture->setPixmap(CubesatPicture(300, 200));

  disclaimer_ = PlaceLabel(this, QStringLiteral("Label11"), QString(), QRect(8, 248, 545, 81));
  disclaimer_->setFont(SansFont(kDefaultPointSize));
  disclaimer_->setWordWrap(true);
  disclaimer_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette grey = disclaimer_->palette();
  grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
  disclaimer_->setPalette(grey);
}

QString Info::VersionText() {
  // "20 Jul 2022" in English whatever the user's language, as the rest of the window's texts.
  const QDate released = QDate::fromString(QStringLiteral(TLM_RELEASE_DATE), Qt::ISODate);
  return QStringLiteral("Version ") + QStringLiteral(TLM_VERSION) + QStringLiteral("    (") +
         QLocale::c().toString(released, QStringLiteral("d MMM yyyy")) + QStringLiteral(")");
}

QString Info::DisclaimerText() {
  return QStringLiteral(
      "This software is provided as it is, without warranty of any kind. Its author disclaims "
      "all warranties, express or implied, including the implied warranties of merchantability "
      "and fitness for a particular purpose, and shall not be liable for any damages, direct or "
      "indirect, arising from the loss of use, data or profits in connection with the use of "
      "this software.");
}

void Info::Open() {
  version_line_->setText(VersionText());
  disclaimer_->setText(DisclaimerText());
  if (!isVisible()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      move(screen->availableGeometry().center() - rect().center());
    }
    show();
  }
  raise();
  activateWindow();
}

// Esc closes it, as it closes any dialog.
void Info::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace ui
