#pragma once
// ReplotThrottle: lets a burst of model changes reach the chart's pixels at most once per
// interval. The first request of a quiet spell is answered at once; requests during the
// interval are folded into one more answer at its end, so the last change is always drawn.
//   Request() x 100 within 250 ms => Due now, Due once more 250 ms later

#include <QObject>
#include <QTimer>
#include <chrono>

namespace live {

class ReplotThrottle final : public QObject {
  Q_OBJECT

 public:
  explicit ReplotThrottle(std::chrono::milliseconds interval, QObject* parent = nullptr);

  void Request();

 signals:
  void Due();

 private:
  void OnTimer();

  QTimer timer_;
  bool pending_ = false;
};

}  // namespace live
