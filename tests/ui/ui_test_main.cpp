// The widget tests share one application object, on Qt's offscreen platform unless another one
// is asked for, so that they run without a display (test discovery included).

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>
#include <QTemporaryDir>

#include "ui/window_fonts.hpp"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The window remembers folders and its placement in the user's settings: the tests keep
  // theirs in a folder of their own, never in the user's.
  const QTemporaryDir settings_home;
  qputenv("XDG_CONFIG_HOME", settings_home.path().toLocal8Bit());
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(ui::SansFont(ui::kDefaultPointSize));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
