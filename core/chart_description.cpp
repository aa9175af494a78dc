#include "core/chart_description.hpp"

#include <cmath>

#include "core/record_store.hpp"

namespace core {

const ChannelValues* ChartDescription::RowChannels(int row) const {
  if (records == nullptr || records->Generation() != filled_from.store_generation) return nullptr;
  const TelemetryRecord* record = records->Slot(RecordOfRow(row));
  return record != nullptr ? &record->values : nullptr;
}

double ChartDescription::Value(int row, int series) const {
  if (!data.empty()) {
    return data[static_cast<std::size_t>(row) * static_cast<std::size_t>(series_count) +
                static_cast<std::size_t>(series)];
  }
  const ChannelValues* values = RowChannels(row);
  const int channel = filled_from.channels[static_cast<std::size_t>(series)];
  if (values == nullptr || channel < 0) return std::nan("");
  return (*values)[static_cast<std::size_t>(channel)];
}

int ManualSpacing(int rows) {
  // rows / 50 rounded half to even, in whole numbers: q remainder r, exactly half when 2r == 50.
  int q = rows / 50;
  const int r = rows % 50;
  if (2 * r > 50 || (2 * r == 50 && q % 2 == 1)) ++q;
  return q;
}

void ApplyCategorySpacing(ChartDescription& chart) {
  chart.automatic_spacing = chart.row_count <= 100;
  if (!chart.automatic_spacing) {
    chart.label_spacing = ManualSpacing(chart.row_count);
    chart.tick_spacing = chart.label_spacing;
  }
}

}  // namespace core
