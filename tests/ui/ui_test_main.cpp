// The widget tests share one application object, on Qt's offscreen platform unless another one
// is asked for, so that they run without a display (test discovery included).

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleFactory>

#include "ui/window_fonts.hpp"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(ui::SansFont(ui::kDefaultPointSize));
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
