#include "core/chart_description.hpp"

namespace core {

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
