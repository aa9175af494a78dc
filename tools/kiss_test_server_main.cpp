// kiss_test_server: serves generated beacons as a KISS TCP server on 127.0.0.1, for watching a
// simulated pass in the decoder or for driving its live client in tests and benchmarks.
//   kiss_test_server --port 8001 --rate 0.1            a beacon every ten seconds, for ever
//   kiss_test_server --rate 1000 --count 60000         a flood, on a port the system picks
//   kiss_test_server --drop 30 --drop-seed 2          a receiver that misses 30 % of the pass
//   kiss_test_server --timestamps --replay-start 1658311872005
//                                                      a recording of 2022-07-20 played back

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

#include "tools/kiss_test_server.hpp"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "KISS TCP test server: serves generated PELIKO-5 and ORVANIX beacons on 127.0.0.1.");
  parser.addHelpOption();
  const QCommandLineOption port({"p", "port"}, "Port to listen on; 0 lets the system choose.", "n",
                                "0");
  const QCommandLineOption rate({"r", "rate"}, "Data frames per second; 0 as fast as possible.",
                                "r", "1");
  const QCommandLineOption count({"n", "count"}, "Data frames per connection; -1 for no end.", "n",
                                 "-1");
  const QCommandLineOption close_after("close-after", "Send n frames, then close the connection.",
                                       "n");
  const QCommandLineOption merge("merge", "Put n frames into each write.", "n", "1");
  const QCommandLineOption split("split", "Cut each write into n writes.", "n", "1");
  const QCommandLineOption timestamps(
      "timestamps", "Send a timestamp frame before each frame: 8 bytes of ms since 1970.");
  const QCommandLineOption text_timestamps(
      "text-timestamps",
      "Send the text form of timestamp frames (\"yyyy-MM-dd HH:mm:ss.fff UTC\").");
  const QCommandLineOption replay_start(
      "replay-start", "Timestamp frames start at this time (ms since 1970 UTC), a second apart.",
      "ms");
  const QCommandLineOption garbage("garbage", "Send stray bytes between frames.");
  const QCommandLineOption other("other-every", "Make every n-th frame another station's packet.",
                                 "n", "0");
  const QCommandLineOption seed("seed", "Seed of the generated telemetry.", "n", "1");
  const QCommandLineOption drop("drop", "Leave out this share of the data frames (percent).", "p",
                                "0");
  const QCommandLineOption drop_seed("drop-seed", "Which frames --drop leaves out.", "n", "1");
  parser.addOptions({port, rate, count, close_after, merge, split, timestamps, text_timestamps,
                     replay_start, garbage, other, seed, drop, drop_seed});
  parser.process(app);

  tools::KissFeedOptions options;
  options.rate = parser.value(rate).toDouble();
  options.count = parser.value(count).toLongLong();
  if (parser.isSet(close_after)) {
    options.count = parser.value(close_after).toLongLong();
    options.close_after_count = true;
  }
  options.frames_per_write = std::max(1, parser.value(merge).toInt());
  options.writes_per_frame = std::max(1, parser.value(split).toInt());
  options.text_timestamps = parser.isSet(text_timestamps);
  options.timestamps = parser.isSet(timestamps) || options.text_timestamps;
  if (parser.isSet(replay_start)) options.replay_start_ms = parser.value(replay_start).toLongLong();
  options.garbage = parser.isSet(garbage);
  options.other_every = std::max(0, parser.value(other).toInt());
  options.seed = parser.value(seed).toUInt();
  options.drop_percent = std::clamp(parser.value(drop).toInt(), 0, 100);
  options.drop_seed = parser.value(drop_seed).toUInt();

  tools::KissTestServer server(options);
  const quint16 listening = server.Listen(static_cast<quint16>(parser.value(port).toUInt()));
  if (listening == 0) {
    std::fprintf(stderr, "kiss_test_server: cannot listen on 127.0.0.1:%s\n",
                 qPrintable(parser.value(port)));
    return 1;
  }
  std::printf("listening on 127.0.0.1:%u\n", listening);
  std::fflush(stdout);
  return app.exec();
}
