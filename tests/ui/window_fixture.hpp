#pragma once
// A main window over a fresh session in a program folder of its own (a temporary folder that
// may hold a conf.ini), with records decoded from beacons built for the test.

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "core/session.hpp"
#include "settings/folders.hpp"
#include "tools/beacon_builder.hpp"
#include "ui/form1.hpp"
#include "ui/qt_platform.hpp"

namespace ui_test {

class WindowFixture {
 public:
  // `conf_ini`: the text of conf.ini; none means there is no such file.
  // The folder holds the portable marker, so the window reads its conf.ini and keeps its
  // captures there, never in the user's folders.
  explicit WindowFixture(const std::string* conf_ini = nullptr) {
    QFile(folder.filePath(QString::fromLatin1(settings::kPortableMarker)))
        .open(QIODevice::WriteOnly);
    if (conf_ini != nullptr) {
      QFile file(folder.filePath(QStringLiteral("conf.ini")));
      file.open(QIODevice::WriteOnly);
      file.write(conf_ini->data(), static_cast<qint64>(conf_ini->size()));
    }
    window = std::make_unique<ui::Form1>(session, platform, folder.path());
    // The export commands' Save As: Enter, the name the export would choose itself.
    window->SetExportQuestion(
        [](const QString&, const QString& suggested, const QString&, const ui::SavePathCheck&) {
          return std::optional<QString>(suggested);
        });
    window->show();
  }

  // Decodes `count` beacons; `fill(fields, i)` sets the channels of record i (1-based). Record
  // i is received at 10:00:00 + i seconds.
  void Decode(int count, const std::function<void(tools::BeaconFields&, int)>& fill) {
    for (int i = 1; i <= count; ++i) {
      tools::BeaconFields fields;
      fill(fields, i);
      const std::vector<std::uint8_t> frame = tools::MakeBeacon(fields);
      session.frame_buffer.Store(1, frame);
      char stamp[40];
      std::snprintf(stamp, sizeof stamp, "2022-07-20 %02d:%02d:%02d.000 UTC", 10 + i / 3600,
                    i / 60 % 60, i % 60);
      session.current_rx_time = stamp;
      core::DecodeFrame(session);
    }
    window->Render();
  }

  template <typename Widget>
  Widget* Find(const QString& name) const {
    return window->findChild<Widget*>(name);
  }

  QTemporaryDir folder;
  ui::QtPlatform platform;
  core::Session session{platform, core::RegionalDateFormat("C")};
  std::unique_ptr<ui::Form1> window;
};

// Clicks the middle of a widget the way the operator would.
inline void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::mouseClick(widget, button, modifiers, widget->rect().center());
}

}  // namespace ui_test
