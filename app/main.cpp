// tlm-decoder: opens the main window, and reads the files named on the command line into it.
//   tlm-decoder                      the window, empty
//   tlm-decoder a.kss pass.csv       the window with both files read, in sorted order
//   tlm-decoder --screenshot w.png a.kss   reads, saves a picture of the window, ends
//   tlm-decoder --batch kiss a.kss --csv   no window: reads, writes a.csv, ends

#include <QApplication>
#include <QFile>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.hpp"
#include "exports/batch_conversion.hpp"
#include "ui/artwork.hpp"
#include "ui/form1.hpp"
#include "ui/live_client.hpp"
#include "ui/live_recorder.hpp"
#include "ui/qt_platform.hpp"
#include "ui/window_fonts.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: tlm-decoder [--screenshot PNG] [FILE...]\n"
    "       tlm-decoder --live [--config PATH]\n"
    "       tlm-decoder --batch kiss|satnogs FILE... [--csv] [--tlm] [--log PATH]\n"
    "Telemetry decoder for the PELIKO-5 and ORVANIX cubesats.\n"
    "\n"
    "  FILE...           KISS captures (.kss) or SatNOGS exports (.csv) to read at start\n"
    "  --screenshot PNG  after reading the files, save a picture of the window and end\n"
    "  --live [--config PATH]  record a KISS server's beacons without a window, until\n"
    "                    SIGINT or SIGTERM (conf.ini from the program's folder or PATH)\n"
    "  --batch ...       convert files without a window (first option only; see below)\n"
    "  -h, --help        print this help and end\n"
    "  --version         print the version and end\n"
    "\n"
    "Settings come from conf.ini in the program's folder.\n";

struct Arguments {
  std::vector<std::string> files;
  QString screenshot;
  bool ok = true;
};

// Qt has taken its own options out of the list by now.
Arguments ParseArguments(const QStringList& arguments) {
  Arguments parsed;
  bool options_done = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (!options_done && argument == QLatin1String("--")) {
      options_done = true;
    } else if (!options_done && argument == QLatin1String("--screenshot") &&
               i + 1 < arguments.size()) {
      parsed.screenshot = arguments[++i];
    } else if (!options_done && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
      std::fprintf(stderr, "tlm-decoder: unknown option %s\n%s", qPrintable(argument), kUsage);
      parsed.ok = false;
    } else {
      parsed.files.push_back(QFile::encodeName(argument).toStdString());
    }
  }
  return parsed;
}

}  // namespace

int main(int argc, char** argv) {
  // The batch mode runs without Qt at all, so it needs no display.
  if (argc > 1 && std::string_view(argv[1]) == "--batch") {
    return exports::RunBatchConversion(std::vector<std::string>(argv + 2, argv + argc), std::cout,
                                       std::cerr);
  }
  // Help and version need no display either, so they are answered before Qt starts.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") {
      std::cout << kUsage << '\n' << exports::kBatchHelp;
      return 0;
    }
    if (argument == "--version") {
      std::printf("tlm-decoder %s\n", TLM_VERSION);
      return 0;
    }
  }

  if (ui::WantsLiveRecorder(argc, argv)) return ui::RunLiveRecorder(argc, argv);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tlm-decoder"));
  QApplication::setApplicationVersion(QStringLiteral(TLM_VERSION));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(ui::SansFont(ui::kDefaultPointSize));
  QApplication::setWindowIcon(ui::AppIcon());

  const Arguments arguments = ParseArguments(QCoreApplication::arguments());
  if (!arguments.ok) return 2;

  ui::QtPlatform platform;
  core::Session session(platform);
  ui::Form1 window(session, platform);
  ui::LiveClient live(session, window.ProgramFolder(), &window.StateTimer());
  ui::AttachToWindow(live, window);
  window.show();

  if (!arguments.files.empty() || !arguments.screenshot.isEmpty()) {
    QTimer::singleShot(0, &window, [&window, &arguments] {
      if (!arguments.files.empty()) window.OpenCommandLineFiles(arguments.files);
      if (arguments.screenshot.isEmpty()) return;
      const bool saved = window.grab().save(arguments.screenshot);
      if (!saved)
        std::fprintf(stderr, "tlm-decoder: cannot write %s\n", qPrintable(arguments.screenshot));
      QCoreApplication::exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
