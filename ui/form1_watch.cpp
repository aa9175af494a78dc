// The main window's view of what the station watches: the Alarms and Passes tabs beside the
// frame log (each shown or hidden from the View menu), and a click on a pass taking the chart and
// the navigator to its records. The passes are only followed while their tab is in front: a window
// with the tab behind costs no time per record for them.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>

#include "core/record_navigation.hpp"
#include "ui/alarm_list_view.hpp"
#include "ui/chart_view.hpp"
#include "ui/form1.hpp"
#include "ui/pass_table_view.hpp"

namespace ui {

namespace {

constexpr int kAlarmsTab = 2;
constexpr int kPassesTab = 3;

}  // namespace

void Form1::BuildWatchViews() {
  alarm_list_ = new AlarmListView(session_, tab_pages_[kAlarmsTab]);
  alarm_list_->setObjectName(QStringLiteral("AlarmList"));
  pass_table_ = new PassTableView(session_, tab_pages_[kPassesTab]);
  pass_table_->setObjectName(QStringLiteral("PassTable"));
  connect(pass_table_, &PassTableView::PassChosen, this, &Form1::ShowPass);
  connect(alarm_list_, &AlarmListView::AlarmChosen, this, [this](int record) {
    core::MoveNavigatorTo(session_, record);
    Render();
  });
  view_tabs_->setTabToolTip(kAlarmsTab, QStringLiteral("Every level change, the newest first"));
  view_tabs_->setTabToolTip(kPassesTab,
                            QStringLiteral("Every pass heard: click one to show its records"));
  connect(view_tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index == kPassesTab) pass_table_->Refresh();
  });

  auto* view = menuBar()->findChild<QMenu*>(QStringLiteral("MnuView"));
  if (view == nullptr) return;
  alarm_list_action_ = new QAction(QStringLiteral("&Alarm list"), view);
  alarm_list_action_->setObjectName(QStringLiteral("MnuAlarmList"));
  passes_action_ = new QAction(QStringLiteral("Pa&sses"), view);
  passes_action_->setObjectName(QStringLiteral("MnuPasses"));
  // Above the keys page, which stays the menu's last item.
  QAction* before = nullptr;
  const QList<QAction*> items = view->actions();
  for (qsizetype i = 1; i < items.size(); ++i) {
    if (items[i]->objectName() == QLatin1String("MnuKeys")) before = items[i - 1];
  }
  for (QAction* action : {alarm_list_action_, passes_action_}) {
    action->setCheckable(true);
    action->setChecked(true);
    view->insertAction(before, action);
  }
  view->insertSeparator(alarm_list_action_);
  connect(alarm_list_action_, &QAction::triggered, this, &Form1::MnuAlarmList_Click);
  connect(passes_action_, &QAction::triggered, this, &Form1::MnuPasses_Click);
}

void Form1::MnuAlarmList_Click(bool checked) {
  view_tabs_->setTabVisible(kAlarmsTab, checked);
  alarm_list_action_->setChecked(checked);
}

void Form1::MnuPasses_Click(bool checked) {
  view_tabs_->setTabVisible(kPassesTab, checked);
  passes_action_->setChecked(checked);
}

void Form1::LayOutWatchViews(const QRect& area) {
  if (alarm_list_ == nullptr) return;  // still being built
  alarm_list_->setGeometry(area);
  pass_table_->setGeometry(area);
}

void Form1::RenderWatch() {
  alarm_list_->Refresh();
  const int alarms = alarm_list_->Model().rowCount();
  const QString alarms_tab =
      alarms > 0 ? QStringLiteral("Alarms (%1)").arg(alarms) : QStringLiteral("Alarms");
  if (view_tabs_->tabText(kAlarmsTab) != alarms_tab) view_tabs_->setTabText(kAlarmsTab, alarms_tab);
  if (view_tabs_->currentIndex() == kPassesTab) pass_table_->Refresh();
}

void Form1::ShowPass(int first_record, int last_record) {
  core::MoveNavigatorTo(session_, first_record);
  Render();
  chart_->ShowRecords(first_record, last_record);
}

}  // namespace ui
