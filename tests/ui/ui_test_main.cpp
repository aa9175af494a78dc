// The widget tests share one application object, on Qt's offscreen platform unless another one
// is asked for, so that they run without a display (test discovery included), and a settings
// folder of their own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QStyleFactory>
#include <QTemporaryDir>

#include "ui/window_fonts.hpp"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The window keeps recent files and folders in the user's settings: the tests keep theirs in
  // a folder of their own, never in the user's.
  QTemporaryDir config_home;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_home.path()));
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(ui::SansFont(ui::kDefaultPointSize));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
