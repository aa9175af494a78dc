#pragma once
// Form1: the main window. It is thin: every handler calls into the core (or a hook that the
// area owning the work fills in) and then shows core::Session::display, the presentation model.
// The layout is in pixels: a 737 x 753 client area below the menu bar at the default size,
// controls named after their classic control names (Text1_7 is value field 7, Option1_7 its
// channel button). The window may be resized (window_layout.hpp says where the extra room goes)
// and remembers its size, position and split in the user's settings. Below the client area a
// status bar tells the sources, the outputs and the limits apart (ui/status_bar_view.hpp); the
// status line is the message area, where a failure or an alarm stands until dismissed.
//
// Hooks, run by the window and followed by a refresh of the window:
//   write_csv_file, write_jsonl_file,
//   write_tlm_file                    the "TLM File" menu items (the exports by default)
//   screenshot_click                  ScreenshotButton "S" (the screenshot by default)
//   tcp_client_click                  TcpClientBox (its new state is in the model already)
//   socket_data_arrival               KissSocket's bytes are waiting (KissSocket_DataArrival)
//   socket_state                      KissSocket's state number for Winsock_State
//   socket_pass                       what follows the state in ConnectionText (the live pass)
//   forward_sids                      "Forward to SatNOGS DB" toggled; gives whether it is on
//   publish_mqtt, write_influx        "Publish to MQTT", "Write to InfluxDB" toggled; the same
//
// Beyond the classic window, for exploring the records: a "View" menu (time axis, which
// satellites, follow the newest beacon, "Go to record or time" on Ctrl+G, the Alarms and Passes
// tabs beside the frame log); the arrow keys,
// PgUp/PgDn and Home/End move the navigator while the chart or the navigator has the focus; a
// click on the chart shows the record of the point; the chart's context menu saves it. The open
// and save dialogs start in the folder used last (the user's settings, not conf.ini); the
// export commands ask where to write, starting at the name they would choose themselves.

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/channel_table.hpp"
#include "core/session.hpp"
#include "settings/configuration.hpp"
#include "sources/batch_opening.hpp"
#include "ui/export_dialog.hpp"

class QAction;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabBar;

namespace ui {

class AlarmListView;
class ChartView;
class ClassicFrame;
class FrameLogView;
class Info;
class OpenProgressView;
class MessageAreaView;
class PassTableView;
class QtPlatform;
class StatusBarView;

inline constexpr int kClientWidth = 737;
inline constexpr int kClientHeight = 753;
inline constexpr int kStateTimerInterval = 1000;  // ms
inline constexpr char kWindowCaption[] = "Peliko-5 Telemetry Decoder (tlm-decoder team)";

struct Form1Hooks {
  std::function<void()> write_csv_file;
  std::function<void()> write_jsonl_file;
  std::function<void()> write_tlm_file;
  std::function<void()> screenshot_click;
  std::function<void()> tcp_client_click;
  std::function<void()> socket_data_arrival;
  std::function<int()> socket_state;  // none: the socket counts as closed
  std::function<std::string()> socket_pass;
  std::function<bool(bool)> forward_sids;
  std::function<bool(bool)> publish_mqtt;
  std::function<bool(bool)> write_influx;
};

// What the command line says about settings and folders (--config, --capture-dir).
struct StartOptions {
  std::optional<std::string> config_path;
  std::optional<std::string> capture_dir;
};

class Form1 final : public QMainWindow {
  Q_OBJECT

 public:
  // `program_folder` is the executable's folder, where a portable copy keeps conf.ini, its
  // captures and screenshots (settings/folders.hpp); empty means the executable's own.
  Form1(core::Session& session, QtPlatform& platform, QString program_folder = {},
        StartOptions options = {});
  ~Form1() override;

  Form1Hooks& Hooks() { return hooks_; }
  // Shows the presentation model; cheap when little has changed.
  void Render();
  // The same without the chart, and the chart alone: live frames replot the chart on a timer.
  void RenderFields();
  void RenderChart();
  // What an open command shows while it reads: the status line with its progress and Cancel
  // button (ui/open_progress_view.hpp), the counter, the open commands disabled; the rest is
  // drawn once when it ends.
  void RenderProgress();

  // The dialog of the open commands; tests put a fake one here.
  using OpenDialog = std::function<sources::DialogOutcome(const QString& filter)>;
  void SetOpenDialog(OpenDialog dialog) { open_dialog_ = std::move(dialog); }
  // File > Open Folder's dialog: the chosen folder, nothing when cancelled.
  using FolderQuestion = std::function<std::optional<QString>()>;
  void SetFolderQuestion(FolderQuestion question) { folder_question_ = std::move(question); }
  // The question of "Go to record or time" and the chart's save dialog; tests answer them.
  using TextQuestion = std::function<std::optional<QString>()>;
  void SetGoToQuestion(TextQuestion question) { go_to_question_ = std::move(question); }
  void SetSaveChartQuestion(TextQuestion question) { save_chart_question_ = std::move(question); }
  // The Save As dialog of the three export commands (ui/export_dialog.hpp).
  void SetExportQuestion(ExportQuestion question) { export_question_ = std::move(question); }

  void Form_Load();
  void Option1_Click(int index);
  void HScroll1_Change(int position);
  void Check1_Click(bool checked);
  void Check5_Click(bool checked);
  void Command1_Click();
  void Timer1_Timer();
  void KissSocket_DataArrival();
  std::string Winsock_State();
  void MnuOpenKISSFile_Click();
  void MnuOpenServerLog_Click();
  // File > Fetch from SatNOGS DB...: the fetched day files open as the open command opens files.
  void MnuFetchSatnogs_Click();
  // Every capture and export in the chosen folder, in name order (ui/form1_desktop.cpp).
  void MnuOpenFolder_Click();
  void MenuFileExit_Click();
  void WriteCSVFile_Click();
  void WriteJSONFile_Click();
  void WriteTLMFile_Click();
  void MnuInfo_Click();
  void MnuTimeAxis_Click(bool checked);
  void MnuSatellites_Click(core::SatelliteFilter filter);
  void MnuFollowNewest_Click(bool checked);
  void MnuGoTo_Click();
  // The Alarms and Passes tabs shown or hidden (ui/form1_watch.cpp).
  void MnuAlarmList_Click(bool checked);
  void MnuPasses_Click(bool checked);
  void SaveChart_Click();
  void MnuForwardSids_Click(bool checked);
  // The dashboards, for this run: with MQTT_URL or INFLUX_URL set they start on.
  void MnuPublishMqtt_Click(bool checked);
  void MnuWriteInflux_Click(bool checked);
  // A forwarding event worth the operator's attention: into FrameLog and StatusLine.
  void ShowForwardingNotice(const std::string& line);

  // `tlm-decoder FILE...`: the files are read as one batch, as an open command reads them.
  void OpenCommandLineFiles(std::vector<std::string> paths);

  const settings::KissServer& ConfiguredServer() const { return server_; }
  // The further receivers of conf.ini's SOURCE lines.
  const std::vector<settings::SourceAddress>& ConfiguredSources() const { return sources_; }
  // KISS_SERVER_PORT (none: no feed) and KISS_SERVER_ADDRESS.
  std::optional<std::uint16_t> KissFeedPort() const { return kiss_feed_port_; }
  const std::string& KissFeedAddress() const { return kiss_feed_address_; }
  // HTTP_PORT (none: no web view), HTTP_ADDRESS, HTTP_TOKEN (a secret) and why the view must not
  // listen where they say ("" when it may).
  struct WebViewKeys {
    std::optional<std::uint16_t> port;
    std::string address;
    std::string token;
    std::string problem;
  };
  const WebViewKeys& WebView() const { return web_view_keys_; }
  // Each ends with "/".
  const std::string& ProgramFolder() const { return program_folder_; }
  const std::string& CaptureFolder() const { return capture_folder_; }
  // The conf.ini that was read (or looked for).
  const std::string& ConfigPath() const { return config_path_; }
  const sources::CaptureLimits& CaptureLimits() const { return capture_limits_; }
  const settings::SidsKeys& SidsKeys() const { return sids_keys_; }
  const settings::DashboardKeys& DashboardKeys() const { return dashboard_keys_; }
  // ALARM_COMMAND as written; "" for none.
  const std::string& AlarmCommandLine() const { return alarm_command_; }
  // PASS_GAP_MIN in seconds (the default without it): the gap that ends a pass.
  double PassGapSeconds() const { return pass_gap_seconds_; }
  // STOP_GRACE_S (the default without it): how long closing waits for the destinations.
  std::chrono::seconds StopGrace() const { return stop_grace_; }
  QTimer& StateTimer() { return state_timer_; }
  // The client area (what a screenshot copies) and the picture surface kept at its size.
  QWidget* ClientArea() const { return client_; }
  QPixmap& CaptureSurface() { return capture_surface_; }
  ChartView* Chart() const { return chart_; }
  Info* InfoWindow() const;  // none until Info is first asked for

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void LoadLimits(const settings::Configuration& config);
  void BuildControls();
  // Places the stretching controls for the client area's size, the split and the counter's text.
  void LayOutControls();
  // The size the window opens at: the remembered one, else the classic one if the screen has
  // room for it, else what the screen allows.
  void PlaceOnScreen();
  void BuildMenus();
  void BuildViewMenu();
  // The alarm list, the passes and the limits on the status line (ui/form1_watch.cpp).
  void BuildWatchViews();
  void LayOutWatchViews(const QRect& area);
  void RenderWatch();
  // A pass clicked: the navigator goes to its first record and the chart's view over it.
  void ShowPass(int first_record, int last_record);
  // The chart's point or the navigator's keys moved the navigator.
  void ShowPickedRecord(int record);
  // Shortcuts, Open Recent, drops, the keys page and the title (ui/form1_desktop.cpp).
  void BuildDesktopManners();
  void FillRecentMenu();
  // The command line's way of reading files, for drops and Open Recent.
  void OpenPaths(std::vector<std::string> paths);
  // Remembers the files read for Open Recent and shows the model.
  // `named` what the operator gave (folders among them), empty after a file dialog.
  void AfterOpening(const sources::OpenOutcome& outcome,
                    const std::vector<std::string>& named = {});
  void ShowTitle();
  // A double-click only resets the chart's view: the pick of its first click is taken back.
  void TakeBackPick();
  void RunHook(const std::function<void()>& hook);
  void RunExport(ExportKind kind, const std::function<void()>& hook);
  void TakeScreenshot();
  // Keeps CaptureSurface at the client area's size.
  void FitCaptureSurface();
  // Copies the client area into CaptureSurface and saves that as a BMP file: "" or the reason.
  std::string SaveClientArea(const std::string& path);

  core::Session& session_;
  QtPlatform& platform_;
  std::string program_folder_;
  StartOptions options_;
  std::string config_path_;
  std::string capture_folder_;
  sources::CaptureLimits capture_limits_;
  settings::SidsKeys sids_keys_;
  std::optional<std::string> satnogs_db_api_;  // SATNOGS_DB_API
  settings::DashboardKeys dashboard_keys_;
  std::string alarm_command_;
  double pass_gap_seconds_ = 0;
  std::chrono::seconds stop_grace_{settings::kDefaultStopGraceSeconds};
  Form1Hooks hooks_;
  OpenDialog open_dialog_;
  FolderQuestion folder_question_;
  TextQuestion go_to_question_;
  TextQuestion save_chart_question_;
  ExportQuestion export_question_;
  settings::KissServer server_;
  std::vector<settings::SourceAddress> sources_;
  std::optional<std::uint16_t> kiss_feed_port_;
  std::string kiss_feed_address_;
  WebViewKeys web_view_keys_;
  QTimer state_timer_;
  QPixmap capture_surface_;
  QPointer<Info> info_;
  int tabs_height_;
  // Where the navigator was before the last click on the chart, and when that click came.
  struct Pick {
    int from = 0;
    bool follow_newest = false;
    QElapsedTimer when;
  };
  Pick last_pick_;

  QWidget* client_ = nullptr;
  QCheckBox* tcp_client_box_ = nullptr;
  QFrame* connection_lamp_ = nullptr;
  QLabel* connection_text_ = nullptr;
  QLabel* address_text_ = nullptr;
  QTabBar* view_tabs_ = nullptr;
  QWidget* tabs_ = nullptr;
  QFrame* tab_panel_ = nullptr;
  QWidget* split_handle_ = nullptr;
  ClassicFrame* value_grid_ = nullptr;
  ClassicFrame* message_frame_ = nullptr;
  ClassicFrame* log_frame_ = nullptr;
  std::array<QWidget*, 4> tab_pages_{};  // Telemetry, ASCII, Alarms, Passes
  std::array<QRadioButton*, core::kChannelCount> channel_buttons_{};
  std::array<QLineEdit*, core::kChannelCount> value_fields_{};
  std::array<QLabel*, core::kChannelCount> unit_labels_{};
  QButtonGroup* channel_group_ = nullptr;
  QLabel* message_text_ = nullptr;
  FrameLogView* frame_log_ = nullptr;
  AlarmListView* alarm_list_ = nullptr;
  PassTableView* pass_table_ = nullptr;
  QAction* alarm_list_action_ = nullptr;
  QAction* passes_action_ = nullptr;
  QLabel* satellite_name_ = nullptr;
  QLabel* obc_time_label_ = nullptr;
  QLabel* rx_time_label_ = nullptr;
  ClassicFrame* chart_frame_ = nullptr;
  ChartView* chart_ = nullptr;
  QCheckBox* chart_style_box_ = nullptr;
  QPushButton* screenshot_button_ = nullptr;
  QLineEdit* status_line_ = nullptr;
  QLineEdit* record_counter_ = nullptr;
  QScrollBar* record_navigator_ = nullptr;
  QAction* open_kiss_ = nullptr;
  QAction* open_satnogs_ = nullptr;
  QAction* open_folder_ = nullptr;
  QAction* write_csv_ = nullptr;
  QAction* write_jsonl_ = nullptr;
  QAction* write_tlm_ = nullptr;
  QAction* time_axis_ = nullptr;
  QAction* follow_newest_ = nullptr;
  std::array<QAction*, 3> satellite_choices_{};  // both, PELIKO-5, ORVANIX
  QAction* forward_sids_ = nullptr;
  QAction* publish_mqtt_ = nullptr;
  QAction* write_influx_ = nullptr;
  QMenu* recent_menu_ = nullptr;
  std::unique_ptr<OpenProgressView> open_progress_view_;
  std::unique_ptr<StatusBarView> status_bar_view_;  // sources | outputs | limits
  std::unique_ptr<MessageAreaView> message_area_;
};

}  // namespace ui
