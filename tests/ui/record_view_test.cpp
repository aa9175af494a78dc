// The window shows one record at a time: the counter, the value fields, the satellite, address
// and message labels and the chart's cursor line all name the same record, whatever the operator
// draws meanwhile.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <string>

#include "core/record_display.hpp"
#include "tests/ui/window_fixture.hpp"
#include "ui/chart_view.hpp"

namespace {

using ui_test::WindowFixture;

// What the window's widgets say about the record they show.
struct ShownTexts {
  QString counter, field4, satellite, address, message;
};

ShownTexts Shown(const WindowFixture& f) {
  return {f.Find<QLineEdit>("Text2")->text(), f.Find<QLineEdit>("Text1_4")->text(),
          f.Find<QLabel>("Label7")->text(), f.Find<QLabel>("Label5")->text(),
          f.Find<QLabel>("Label6")->text()};
}

struct ChartCase {
  const char* name;
  int record;  // the record the operator moved to
  int button;  // the channel button clicked afterwards: a single chart or a group chart
};

class RecordViewAfterChart : public testing::TestWithParam<ChartCase> {};

TEST_P(RecordViewAfterChart, FieldsLabelsAndCursorStayOnTheCounterRecord) {
  WindowFixture f;
  constexpr int kCount = 12;
  // Record i holds i in channel 4; every third is ORVANIX's, with messages of their own.
  f.Decode(kCount, [](tools::BeaconFields& fields, int i) {
    tools::SetChannel(fields, 4, i);
    fields.source = i % 3 == 0 ? "TK9WMB" : "TK9WMA";
    fields.destination = i % 3 == 0 ? "CQ" : "R2QVN";
    fields.message = "message " + std::to_string(i);
  });
  const int at = GetParam().record;
  f.window->HScroll1_Change(at);
  ui_test::Click(f.Find<QRadioButton>(QStringLiteral("Option1_%1").arg(GetParam().button)));
  ASSERT_EQ(f.session.display.checked_button, GetParam().button);

  const ShownTexts shown = Shown(f);
  const bool orvanix = at % 3 == 0;
  EXPECT_EQ(shown.counter, QStringLiteral("#%1 / %2").arg(at).arg(kCount));
  EXPECT_EQ(shown.field4, QString::number(at));
  EXPECT_EQ(shown.satellite, orvanix ? QStringLiteral("ORVANIX") : QStringLiteral("PELIKO-5"));
  EXPECT_EQ(shown.address,
            orvanix ? QStringLiteral("TK9WMB->CQ") : QStringLiteral("TK9WMA->R2QVN"));
  EXPECT_EQ(shown.message, QStringLiteral("message %1").arg(at));
  // The chart's rows are records 1..12 side by side: the line stands on the record's row.
  ASSERT_TRUE(f.window->Chart()->CursorKey().has_value());
  EXPECT_EQ(*f.window->Chart()->CursorKey(), at);
}

INSTANTIATE_TEST_SUITE_P(
    Charts, RecordViewAfterChart,
    testing::Values(ChartCase{"ChannelChartPeliko", 4, 12}, ChartCase{"ChannelChartOrvanix", 9, 5},
                    ChartCase{"GroupChart", 7, 7}, ChartCase{"GroupChartLast", 12, 10}),
    [](const testing::TestParamInfo<ChartCase>& info) { return std::string(info.param.name); });

}  // namespace
