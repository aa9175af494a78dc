#include "ui/form1.hpp"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QImageWriter>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStyle>
#include <QStyleHints>
#include <QTabBar>
#include <algorithm>

#include "core/channel_selection.hpp"
#include "core/chart_style.hpp"
#include "core/chart_title.hpp"
#include "core/go_to.hpp"
#include "core/persisted_levels.hpp"
#include "core/record_display.hpp"
#include "core/record_navigation.hpp"
#include "core/stale_badge.hpp"
#include "core/status_line.hpp"
#include "core/view_choices.hpp"
#include "exports/csv_export.hpp"
#include "exports/jsonl_export.hpp"
#include "exports/screenshot.hpp"
#include "exports/tlm_report.hpp"
#include "settings/folders.hpp"
#include "settings/limits_file.hpp"
#include "settings/web_view_address.hpp"
#include "sources/clock.hpp"
#include "sources/live_socket_state.hpp"
#include "ui/artwork.hpp"
#include "ui/chart_view.hpp"
#include "ui/classic_frame.hpp"
#include "ui/classic_palette.hpp"
#include "ui/file_dialog.hpp"
#include "ui/frame_log_view.hpp"
#include "ui/info_window.hpp"
#include "ui/menu_mnemonics.hpp"
#include "ui/message_area_view.hpp"
#include "ui/open_progress_view.hpp"
#include "ui/pass_table_view.hpp"
#include "ui/qt_platform.hpp"
#include "ui/recent_folders.hpp"
#include "ui/satnogs_fetch_dialog.hpp"
#include "ui/split_handle.hpp"
#include "ui/status_bar_view.hpp"
#include "ui/window_fonts.hpp"
#include "ui/window_layout.hpp"
#include "ui/window_placement.hpp"

namespace ui {

namespace {

const QColor kFormBackground(240, 240, 240);
const QColor kGreyText(128, 128, 128);
// Failures on the status line: a dark red that reads on the white field, told from the grey of
// ordinary messages by hue as well as by darkness.
const QColor kFailureText(176, 0, 0);
const QColor kBlueText(0, 0, 255);
const QColor kMagentaText(192, 0, 192);
constexpr int kTabStripHeight = 21;
const std::string kGoToFailure = "Go to: ";

QColor ToQColor(const core::Rgb& rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

// Model texts are bytes. Text that is valid UTF-8 (paths, our own texts) shows as such; any
// other byte text, such as a message from orbit, shows one character per byte.
QString DisplayText(std::string_view bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (utf8.hasError()) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  return text;
}

// A classic label shows its text up to the first zero byte.
QString LabelText(const std::string& bytes) {
  return DisplayText(std::string_view(bytes).substr(0, bytes.find('\0')));
}

void SetColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  if (widget->palette().color(role) == colour) return;
  QPalette palette = widget->palette();
  palette.setColor(role, colour);
  widget->setPalette(palette);
}

template <typename Widget>
Widget* Place(Widget* widget, const char* name, int x, int y, int width, int height) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(x, y, width, height);
  return widget;
}

QString IndexedName(const char* control, int index) {
  return QStringLiteral("%1_%2").arg(QLatin1String(control)).arg(index);
}

void ShowText(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

void ShowText(QLineEdit* field, const QString& text) {
  if (field->text() == text) return;
  field->setText(text);
  field->setCursorPosition(0);  // a text too long for its field shows its beginning
  field->setToolTip(text);      // and the whole of it when pointed at
}

// The keys that move the navigator while the chart or the navigator has the focus.
std::optional<core::NavigationStep> NavigationKey(int key) {
  switch (key) {
    case Qt::Key_Left:
      return core::NavigationStep::kPrevious;
    case Qt::Key_Right:
      return core::NavigationStep::kNext;
    case Qt::Key_PageUp:
      return core::NavigationStep::kPageBack;
    case Qt::Key_PageDown:
      return core::NavigationStep::kPageForward;
    case Qt::Key_Home:
      return core::NavigationStep::kFirst;
    case Qt::Key_End:
      return core::NavigationStep::kLast;
    default:
      return std::nullopt;
  }
}

QLineEdit* StatusField(QWidget* parent, const char* name, int x, int y, int width, int height) {
  auto* field = Place(new QLineEdit(parent), name, x, y, width, height);
  field->setFrame(false);
  field->setReadOnly(true);
  field->setFocusPolicy(Qt::NoFocus);
  SetColour(field, QPalette::Base, kFormBackground);
  return field;
}

ClassicFrame* Frame(QWidget* parent, const char* name, const QString& caption, int x, int y,
                    int width, int height) {
  return Place(new ClassicFrame(caption, parent), name, x, y, width, height);
}

}  // namespace

Form1::Form1(core::Session& session, QtPlatform& platform, QString program_folder,
             StartOptions options)
    : session_(session),
      platform_(platform),
      options_(std::move(options)),
      tabs_height_(kClassicTabsHeight) {
  if (program_folder.isEmpty()) program_folder = QCoreApplication::applicationDirPath();
  if (!program_folder.endsWith(QLatin1Char('/'))) program_folder += QLatin1Char('/');
  program_folder_ = program_folder.toStdString();
  open_dialog_ = [this](const QString& filter) { return ShowOpenDialog(this, filter); };
  folder_question_ = [this] { return ShowFolderDialog(this); };
  go_to_question_ = [this]() -> std::optional<QString> {
    bool ok = false;
    const QString text = QInputDialog::getText(
        this, QStringLiteral("Go to record or time"),
        QStringLiteral("Record number, or date and time (UTC, yyyy-MM-dd HH:mm:ss):"),
        QLineEdit::Normal, QString(), &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
  };
  export_question_ = [this](const QString& caption, const QString& suggested, const QString& filter,
                            const SavePathCheck& check) -> std::optional<QString> {
    const QString path = ShowSaveDialog(this, caption, filter, suggested, check);
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
  };
  save_chart_question_ = [this]() -> std::optional<QString> {
    const QString path =
        ShowSaveDialog(this, QStringLiteral("Save chart"), ChartView::SaveFilter());
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
  };

  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromLatin1(kWindowCaption));
  setWindowIcon(AppIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(SansFont(kDefaultPointSize));

  BuildMenus();
  UseClassicPalette(this);  // before the controls set their own colours on top of it
  BuildDesktopManners();
  BuildControls();
  open_progress_view_ = std::make_unique<OpenProgressView>(session_, status_line_);
  status_bar_view_ = std::make_unique<StatusBarView>(statusBar(), kFailureText);
  message_area_ = std::make_unique<MessageAreaView>(session_.display, status_line_, kGreyText,
                                                    kFailureText, [this] { RenderFields(); });
  PlaceOnScreen();

  platform_.SetMessageParent(this);
  platform_.SetRefresh([this] { session_.display.batch_running ? RenderProgress() : Render(); });
  platform_.SetProgramFolder(QString::fromStdString(program_folder_));
  hooks_.write_csv_file = [this] { exports::WriteCsvFile(session_); };
  hooks_.write_jsonl_file = [this] { exports::WriteJsonlFile(session_); };
  hooks_.write_tlm_file = [this] { exports::WriteTlmReport(session_); };
  hooks_.screenshot_click = [this] { TakeScreenshot(); };
  state_timer_.setInterval(kStateTimerInterval);
  connect(&state_timer_, &QTimer::timeout, this, &Form1::Timer1_Timer);

  Form_Load();
  Render();
}

Form1::~Form1() {
  platform_.SetRefresh({});
  platform_.SetMessageParent(nullptr);
  delete info_;
}

void Form1::PlaceOnScreen() {
  const int menu = menuBar()->sizeHint().height();
  const int bar = statusBar()->sizeHint().height();
  // Below the client area's minimum its view scrolls; the window's minimum leaves the view room
  // to show a useful part of it, with the status bar below.
  setMinimumSize(kMinClientWidth, kMinViewHeight + menu + bar);
  if (const std::optional<WindowPlacement> placement = LoadWindowPlacement()) {
    if (placement->tabs_height > 0) tabs_height_ = placement->tabs_height;
    if (restoreGeometry(placement->geometry)) return;
  }
  QSize size(kClientWidth, kClientHeight + menu + bar);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // The classic size where the screen has room for it; else what is left beside the title
    // bar and the frame.
    constexpr int kWindowFrame = 40;
    const QRect room = screen->availableGeometry();
    if (size.width() > room.width() || size.height() > room.height()) {
      size = size.boundedTo(QSize(room.width(), room.height() - kWindowFrame))
                 .expandedTo(minimumSize());
      // A client area cut in height scrolls: its scroll bar is given room beside it.
      const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
      if (size.height() - menu - bar < kMinClientHeight) {
        size.setWidth(std::min(room.width(), kMinClientWidth + scroll_bar));
      }
    }
    resize(size);
    move(room.center() - rect().center());
  } else {
    resize(size);
  }
}

void Form1::LayOutControls() {
  if (client_ == nullptr || record_navigator_ == nullptr) return;  // still being built
  const QFontMetrics metrics(record_counter_->font());
  // The line edit's own margins beside the text.
  constexpr int kFieldMargins = 8;
  const WindowLayout l =
      LayOutWindow(client_->size(), tabs_height_,
                   metrics.horizontalAdvance(record_counter_->text()) + kFieldMargins);
  address_text_->setGeometry(l.address);
  tabs_->setGeometry(l.tabs);
  split_handle_->setGeometry(l.split_handle);
  satellite_name_->setGeometry(l.satellite);
  obc_time_label_->setGeometry(l.obc_time);
  rx_time_label_->setGeometry(l.rx_time);
  chart_frame_->setGeometry(l.chart_frame);
  screenshot_button_->setGeometry(l.screenshot);
  status_line_->setGeometry(l.status_line);
  record_counter_->setGeometry(l.counter);
  record_navigator_->setGeometry(l.navigator);
  view_tabs_->setGeometry(l.tab_strip);
  tab_panel_->setGeometry(l.tab_panel);
  for (QWidget* page : tab_pages_) page->setGeometry(l.tab_page);
  message_frame_->setGeometry(l.message_frame);
  message_text_->setGeometry(l.message_text);
  log_frame_->setGeometry(l.log_frame);
  value_grid_->setGeometry(l.value_grid.frame);
  for (int n = 0; n < core::kChannelCount; ++n) {
    const ValueCell& cell = l.value_grid.cells[static_cast<std::size_t>(n)];
    channel_buttons_[n]->setGeometry(cell.button);
    value_fields_[n]->setGeometry(cell.field);
    unit_labels_[n]->setGeometry(cell.unit);
  }
  frame_log_->setGeometry(QRect(QPoint(0, 0), l.log_frame.size()));
  LayOutWatchViews(l.log_frame);
  chart_->setGeometry(l.chart);
  chart_style_box_->setGeometry(l.chart_style);
}

void Form1::BuildMenus() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("MnuFile"));
  open_kiss_ =
      file->addAction(QStringLiteral("&Open KISS File"), this, &Form1::MnuOpenKISSFile_Click);
  open_kiss_->setObjectName(QStringLiteral("MnuOpenKISSFile"));
  open_satnogs_ =
      file->addAction(QStringLiteral("Open &SatNOGS CSV"), this, &Form1::MnuOpenServerLog_Click);
  open_satnogs_->setObjectName(QStringLiteral("MnuOpenServerLog"));
  file->addAction(QStringLiteral("F&etch from SatNOGS DB..."), this, &Form1::MnuFetchSatnogs_Click)
      ->setObjectName(QStringLiteral("MnuFetchSatnogs"));
  forward_sids_ = file->addAction(QStringLiteral("&Forward to SatNOGS DB"));
  forward_sids_->setObjectName(QStringLiteral("MnuForwardSids"));
  forward_sids_->setCheckable(true);
  connect(forward_sids_, &QAction::triggered, this, &Form1::MnuForwardSids_Click);
  publish_mqtt_ = file->addAction(QStringLiteral("Publish to &MQTT"));
  publish_mqtt_->setObjectName(QStringLiteral("MnuPublishMqtt"));
  publish_mqtt_->setCheckable(true);
  connect(publish_mqtt_, &QAction::triggered, this, &Form1::MnuPublishMqtt_Click);
  write_influx_ = file->addAction(QStringLiteral("Write to &InfluxDB"));
  write_influx_->setObjectName(QStringLiteral("MnuWriteInflux"));
  write_influx_->setCheckable(true);
  connect(write_influx_, &QAction::triggered, this, &Form1::MnuWriteInflux_Click);
  file->addAction(QStringLiteral("E&xit"), this, &Form1::MenuFileExit_Click)
      ->setObjectName(QStringLiteral("MenuFileExit"));

  QMenu* tlm = bar->addMenu(QStringLiteral("&TLM File"));
  tlm->setObjectName(QStringLiteral("MnuSettings"));
  write_csv_ = tlm->addAction(QStringLiteral("Write &CSV File"), this, &Form1::WriteCSVFile_Click);
  write_csv_->setObjectName(QStringLiteral("WriteCSVFile"));
  write_jsonl_ =
      tlm->addAction(QStringLiteral("Write &JSON File"), this, &Form1::WriteJSONFile_Click);
  write_jsonl_->setObjectName(QStringLiteral("WriteJSONFile"));
  write_tlm_ = tlm->addAction(QStringLiteral("Write &TLM File"), this, &Form1::WriteTLMFile_Click);
  write_tlm_->setObjectName(QStringLiteral("WriteTLMFile"));

  BuildViewMenu();

  QAction* info = bar->addAction(QStringLiteral("&Info"), this, &Form1::MnuInfo_Click);
  info->setObjectName(QStringLiteral("MnuInfo"));
  UnderlineMnemonicsOnlyWhenAsked(bar);
}

void Form1::BuildViewMenu() {
  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("MnuView"));
  time_axis_ = view->addAction(QStringLiteral("&Time axis"));
  time_axis_->setObjectName(QStringLiteral("MnuTimeAxis"));
  time_axis_->setCheckable(true);
  connect(time_axis_, &QAction::triggered, this, &Form1::MnuTimeAxis_Click);
  view->addSeparator();
  auto* satellites = new QActionGroup(this);
  const std::pair<const char*, core::SatelliteFilter> choices[] = {
      {"&Both satellites", core::SatelliteFilter::kBoth},
      {"&PELIKO-5 only", core::SatelliteFilter::kPeliko5},
      {"&ORVANIX only", core::SatelliteFilter::kOrvanix}};
  for (std::size_t i = 0; i < satellite_choices_.size(); ++i) {
    QAction* choice = view->addAction(QString::fromLatin1(choices[i].first));
    choice->setObjectName(IndexedName("MnuSatellites", static_cast<int>(i)));
    choice->setCheckable(true);
    satellites->addAction(choice);
    const core::SatelliteFilter filter = choices[i].second;
    connect(choice, &QAction::triggered, this, [this, filter] { MnuSatellites_Click(filter); });
    satellite_choices_[i] = choice;
  }
  view->addSeparator();
  follow_newest_ = view->addAction(QStringLiteral("&Follow newest"));
  follow_newest_->setObjectName(QStringLiteral("MnuFollowNewest"));
  follow_newest_->setCheckable(true);
  connect(follow_newest_, &QAction::triggered, this, &Form1::MnuFollowNewest_Click);
  QAction* go_to =
      view->addAction(QStringLiteral("&Go to record or time..."), this, &Form1::MnuGoTo_Click);
  go_to->setObjectName(QStringLiteral("MnuGoTo"));
  go_to->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
}

void Form1::BuildControls() {
  // The client area fills the window's view, which scrolls when the window is smaller than the
  // client area's minimum.
  auto* client_view = new QScrollArea(this);
  client_view->setObjectName(QStringLiteral("ClientView"));
  client_view->setFrameShape(QFrame::NoFrame);
  client_view->setWidgetResizable(true);
  client_ = new QWidget;
  client_->setObjectName(QStringLiteral("ClientArea"));
  client_->setMinimumSize(kMinClientWidth, kMinClientHeight);
  client_->resize(kClientWidth, kClientHeight);
  client_->setAutoFillBackground(true);
  client_->installEventFilter(this);
  client_view->setWidget(client_);
  setCentralWidget(client_view);

  tcp_client_box_ =
      Place(new QCheckBox(QStringLiteral("TCP client"), client_), "Check5", 8, 8, 81, 17);
  tcp_client_box_->setToolTip(
      QStringLiteral("Receive beacons live from the KISS server named in conf.ini"));
  connect(tcp_client_box_, &QCheckBox::clicked, this, &Form1::Check5_Click);

  connection_lamp_ = Place(new QFrame(client_), "Shape10", 104, 12, 17, 9);
  connection_lamp_->setFrameShape(QFrame::Box);
  connection_lamp_->setLineWidth(1);
  connection_lamp_->setAutoFillBackground(true);
  SetColour(connection_lamp_, QPalette::WindowText, Qt::black);
  connection_lamp_->setToolTip(
      QStringLiteral("Connection: green connected, yellow connecting, red failed, grey closed"));

  connection_text_ = Place(new QLabel(client_), "Label2", 128, 8, 345, 17);
  SetColour(connection_text_, QPalette::WindowText, kGreyText);

  address_text_ = Place(new QLabel(client_), "Label5", 488, 8, 233, 17);
  address_text_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  address_text_->setFont(SansFont(kDefaultPointSize, true));
  SetColour(address_text_, QPalette::WindowText, kBlueText);

  // ViewTabs: positions inside it count from its top left, the tab strip included, so the pages
  // cover the whole control and the strip lies on top of them.
  auto* view_tabs = Place(new QWidget(client_), "SSTab1", 8, 32, 721, 321);
  tabs_ = view_tabs;
  auto* panel = new QFrame(view_tabs);
  tab_panel_ = panel;
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setGeometry(0, kTabStripHeight - 1, 721, 321 - kTabStripHeight + 1);
  const char* page_names[] = {"TabTelemetry", "TabAscii", "TabAlarms", "TabPasses"};
  for (std::size_t page = 0; page < tab_pages_.size(); ++page) {
    tab_pages_[page] = Place(new QWidget(view_tabs), page_names[page], 0, 0, 721, 321);
  }
  view_tabs_ = Place(new QTabBar(view_tabs), "SSTab1Strip", 0, 0, 721, kTabStripHeight);
  view_tabs_->setDrawBase(false);
  view_tabs_->setExpanding(false);
  view_tabs_->addTab(QStringLiteral("Telemetry"));
  view_tabs_->addTab(QStringLiteral("ASCII"));
  view_tabs_->addTab(QStringLiteral("Alarms"));
  view_tabs_->addTab(QStringLiteral("Passes"));
  view_tabs_->setCurrentIndex(0);
  view_tabs_->setTabToolTip(0, QStringLiteral("The values of the record shown"));
  view_tabs_->setTabToolTip(1, QStringLiteral("Every frame received, as text"));
  for (std::size_t page = 1; page < tab_pages_.size(); ++page) tab_pages_[page]->hide();
  connect(view_tabs_, &QTabBar::currentChanged, this, [this](int index) {
    for (std::size_t page = 0; page < tab_pages_.size(); ++page) {
      tab_pages_[page]->setVisible(static_cast<int>(page) == index);
    }
  });

  ClassicFrame* value_grid = Frame(tab_pages_[0], "Frame2", QString(), 8, 24, 705, 209);
  value_grid_ = value_grid;
  ClassicFrame* message_frame =
      Frame(tab_pages_[0], "Frame4", QStringLiteral("HAM Radio Message"), 8, 240, 705, 73);
  message_frame->setFont(SansFont(kDefaultPointSize, true));
  message_frame_ = message_frame;
  value_grid_->SetCaptionColour(kFailureText);

  channel_group_ = new QButtonGroup(this);
  channel_group_->setExclusive(true);
  const QFont plain = SansFont(kDefaultPointSize);
  for (int n = 0; n < core::kChannelCount; ++n) {
    // Channels 0..32 fill the grid row by row, three to a row; channel 33 sits in the message
    // frame.
    const bool in_grid = n != core::kMessageChannel;
    QWidget* parent = in_grid ? static_cast<QWidget*>(value_grid) : message_frame;
    const int x = in_grid ? 232 * (n % 3) : 0;
    const int y = in_grid ? 24 + 16 * (n / 3) : 24;
    auto* button = new QRadioButton(parent);
    button->setObjectName(IndexedName("Option1", n));
    button->setGeometry(8 + x, y, 121, 17);
    button->setFont(plain);
    button->setToolTip(QStringLiteral("Chart this channel"));
    channel_group_->addButton(button, n);
    channel_buttons_[n] = button;

    auto* field = new QLineEdit(parent);
    field->setObjectName(IndexedName("Text1", n));
    field->setGeometry(136 + x, y, 49, 19);
    field->setFont(plain);
    connect(field, &QLineEdit::textEdited, this, [this, n](const QString& text) {
      session_.display.value_fields[n] = text.toStdString();
    });
    value_fields_[n] = field;

    auto* unit = new QLabel(parent);
    unit->setObjectName(IndexedName("Label1", n));
    unit->setGeometry(192 + x, y, 33, 17);
    unit->setFont(plain);
    unit_labels_[n] = unit;
  }
  channel_buttons_[0]->setChecked(true);
  connect(channel_group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) Option1_Click(id);
  });

  message_text_ = Place(new QLabel(message_frame), "Label6", 8, 48, 689, 17);
  message_text_->setFont(plain);
  SetColour(message_text_, QPalette::WindowText, kBlueText);

  ClassicFrame* log_frame = Frame(tab_pages_[1], "Frame3", QString(), 8, 24, 705, 289);
  log_frame_ = log_frame;
  frame_log_ = Place(new FrameLogView(log_frame), "Text5", 0, 0, 705, 289);
  frame_log_->setFont(MonoFont(kDefaultPointSize));
  frame_log_->SetLog(&session_.display.frame_log);

  auto* split_handle = Place(new SplitHandle(client_), "SplitHandle", 8, 353, 721, 7);
  split_handle_ = split_handle;
  connect(split_handle, &SplitHandle::Dragged, this, [this](int delta) {
    tabs_height_ = DraggedTabsHeight(client_->size(), tabs_height_, delta);
    LayOutControls();
  });

  satellite_name_ = Place(new QLabel(client_), "Label7", 16, 360, 137, 17);
  satellite_name_->setFont(SansFont(kDefaultPointSize, true));
  SetColour(satellite_name_, QPalette::WindowText, kMagentaText);
  obc_time_label_ = Place(new QLabel(client_), "Label3", 168, 360, 265, 17);
  obc_time_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  rx_time_label_ = Place(new QLabel(client_), "Label4", 440, 360, 281, 17);
  rx_time_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  rx_time_label_->setFont(SansFont(kDefaultPointSize, true));

  chart_frame_ = Frame(client_, "Frame1", QString(), 8, 384, 721, 329);
  chart_frame_->setFont(SansFont(kChartFramePointSize, true));
  chart_ = Place(new ChartView(chart_frame_), "MSChart1", 8, 16, 705, 305);
  chart_->setFont(plain);
  // No tooltip: the chart's own read-out names the point under the pointer.
  chart_style_box_ =
      Place(new QCheckBox(QStringLiteral("B"), chart_frame_), "Check1", 672, 304, 25, 17);
  chart_style_box_->setFont(plain);
  chart_style_box_->setChecked(true);
  chart_style_box_->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));  // "B" fits
  // A widget with a style sheet takes no palette from its parent: it is given the window's own.
  chart_style_box_->setPalette(ClassicPalette());
  chart_style_box_->raise();  // over the chart's lower right corner, which the plot leaves free
  chart_->ReserveCorner(chart_->geometry().right() + 1 - chart_style_box_->geometry().left());
  chart_style_box_->setToolTip(QStringLiteral("Bars (ticked) or lines"));
  connect(chart_style_box_, &QCheckBox::clicked, this, &Form1::Check1_Click);
  connect(chart_, &ChartView::RecordClicked, this, &Form1::ShowPickedRecord);
  connect(chart_, &ChartView::ViewReset, this, &Form1::TakeBackPick);
  connect(chart_, &ChartView::SaveRequested, this, &Form1::SaveChart_Click);
  chart_->installEventFilter(this);

  screenshot_button_ =
      Place(new QPushButton(QStringLiteral("S"), client_), "Command1", 8, 720, 33, 21);
  screenshot_button_->setToolTip(QStringLiteral("Save a screenshot of the window"));
  connect(screenshot_button_, &QPushButton::clicked, this, &Form1::Command1_Click);

  status_line_ = StatusField(client_, "Text4", 48, 720, 505, 19);
  SetColour(status_line_, QPalette::Text, kGreyText);
  record_counter_ = StatusField(client_, "Text2", 568, 720, 65, 19);
  record_counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  record_navigator_ = Place(new QScrollBar(Qt::Horizontal, client_), "HScroll1", 640, 720, 89, 25);
  record_navigator_->setToolTip(QStringLiteral(
      "The record shown: Left/Right one, PgUp/PgDn ten, Home/End the first and the last"));
  record_counter_->setToolTip(QStringLiteral("The record shown and the number of records"));
  record_navigator_->setSingleStep(1);
  record_navigator_->setPageStep(1);
  // A drag reports its end position only, as the classic scroll bar's change event did.
  record_navigator_->setTracking(false);
  connect(record_navigator_, &QScrollBar::valueChanged, this, &Form1::HScroll1_Change);
  record_navigator_->setFocusPolicy(Qt::StrongFocus);
  record_navigator_->installEventFilter(this);
  BuildWatchViews();
}

void Form1::Form_Load() {
  core::InitChannels(session_);
  const settings::Environment env = settings::ProcessEnvironment(program_folder_);
  config_path_ = settings::ConfigFilePath(env, options_.config_path);
  std::string config_error;
  const settings::Configuration config = settings::ReadConfigurationPath(
      config_path_, &config_error, options_.config_path.has_value());
  if (!config_error.empty()) {
    core::ShowFailure(session_.display, "cannot read " + config_path_ + ": " + config_error);
  } else if (!config.notices.empty()) {
    core::ShowFailure(session_.display, settings::NoticeSummary(config_path_, config.notices));
  }
  LoadLimits(config);
  capture_limits_ = settings::CaptureLimitsOf(config);
  sids_keys_ = config.sids;
  satnogs_db_api_ = config.satnogs_db_api;
  forward_sids_->setChecked(sids_keys_.submit);
  dashboard_keys_ = config.dashboards;
  alarm_command_ = config.alarm_command.value_or("");
  pass_gap_seconds_ = settings::PassGapSeconds(config);
  stop_grace_ = settings::StopGrace(config);
  pass_table_->SetPassGap(pass_gap_seconds_);
  session_.image_path = settings::ScreenshotFolder(env, config.image_path);
  capture_folder_ = settings::CaptureFolder(env, options_.capture_dir, config.capture_path);
  if (capture_folder_.empty() && session_.display.status_line.empty()) {
    core::ShowFailure(session_.display, std::string(settings::kNoDataFolder));
  }
  server_ = config.server;
  sources_ = config.sources;
  kiss_feed_port_ = config.kiss_server_port;
  kiss_feed_address_ = config.kiss_server_address;
  web_view_keys_ = {config.http_port, config.http_address, config.http_token.value_or(""),
                    settings::WebViewAddressProblem(config)};
  if (config.connection_text) session_.display.connection_text = *config.connection_text;
  if (config.screenshot_visible) session_.display.screenshot_visible = *config.screenshot_visible;
  // CaptureSurface: never shown, a persistent picture measured in pixels.
  capture_surface_ = QPixmap(client_->size());
  capture_surface_.fill(kFormBackground);
  state_timer_.start();
}

void Form1::Render() {
  RenderFields();
  RenderChart();
}

void Form1::RenderChart() { chart_->Render(session_.display.chart); }

// Between the files of an open command the chart, navigator, fields and frame log are not drawn:
// drawing them after every file would make an archive of N files cost N times its records. They
// are drawn once, when the command ends.
void Form1::RenderProgress() {
  const core::DisplayModel& d = session_.display;
  ShowText(status_line_, DisplayText(d.status_line));
  open_progress_view_->Render();
  if (record_counter_->text() != DisplayText(d.record_counter)) {
    ShowText(record_counter_, DisplayText(d.record_counter));
    LayOutControls();
  }
  open_kiss_->setEnabled(!d.batch_running);
  open_satnogs_->setEnabled(!d.batch_running);
  if (open_folder_ != nullptr) open_folder_->setEnabled(!d.batch_running);
}

void Form1::RenderFields() {
  const core::DisplayModel& d = session_.display;
  // A stale satellite's values are old news: greyed as the palette greys what is disabled,
  // which stays readable on the white, yellow and red backgrounds.
  const QPalette::ColorGroup text_group =
      core::ShownValuesStale(session_) ? QPalette::Disabled : QPalette::Active;
  const QColor value_text = ClassicPalette().color(text_group, QPalette::Text);
  const core::LimitTable& limits = session_.alarms.Limits();
  for (int n = 0; n < core::kChannelCount; ++n) {
    ShowText(value_fields_[n], DisplayText(d.value_fields[n]));
    SetColour(value_fields_[n], QPalette::Base,
              ToQColor(core::LevelBackground(d.value_levels[n], d.value_backgrounds[n])));
    const auto& channel_limits = limits[static_cast<std::size_t>(n)];
    const std::string note = core::LevelNote(d.value_own_levels[n], d.value_levels[n],
                                             channel_limits ? channel_limits->persistence : 1);
    const QString tip = value_fields_[n]->text() +
                        (note.empty() ? QString() : QStringLiteral("\n") + DisplayText(note));
    if (value_fields_[n]->toolTip() != tip) value_fields_[n]->setToolTip(tip);
    SetColour(value_fields_[n], QPalette::Text, value_text);
    const QString caption = DisplayText(d.channel_buttons[n]);
    if (channel_buttons_[n]->text() != caption) channel_buttons_[n]->setText(caption);
    ShowText(unit_labels_[n], DisplayText(d.unit_labels[n]));
  }
  {
    const QSignalBlocker block(channel_group_);
    if (d.checked_button >= 0 && d.checked_button < core::kChannelCount) {
      channel_buttons_[d.checked_button]->setChecked(true);
    } else if (channel_group_->checkedButton() != nullptr) {
      // No button selected: an exclusive group cannot show that, so it lets go for a moment.
      channel_group_->setExclusive(false);
      channel_group_->checkedButton()->setChecked(false);
      channel_group_->setExclusive(true);
    }
  }

  // The value grid's frame names a stale satellite in its top edge, where no control sits.
  value_grid_->SetCaption(DisplayText(core::ShownStaleBadge(
      session_, sources::UtcMillis(session_.platform.LocalNow(), session_.platform.TimeZone()))));
  ShowText(address_text_, LabelText(d.address_text));
  ShowText(satellite_name_, LabelText(d.satellite_name));
  ShowText(message_text_, LabelText(d.message_text));
  ShowText(obc_time_label_, LabelText(d.obc_time_label));
  ShowText(rx_time_label_, LabelText(d.rx_time_label));
  if (record_counter_->text() != DisplayText(d.record_counter)) {
    ShowText(record_counter_, DisplayText(d.record_counter));
    LayOutControls();  // the counter is as wide as its text
  }
  chart_->SetCursorRecord(session_.RecordCount() > 0 ? d.navigator.value : 0);
  RenderWatch();
  const std::string& shown = core::MessageShown(d);
  ShowText(status_line_, DisplayText(shown));
  // After an open command the line's tooltip sums up its files; a standing failure's is its own.
  status_line_->setToolTip(DisplayText(core::StatusTooltip(d.status_details, shown, shown)));
  message_area_->Render();
  open_progress_view_->Render();
  ShowText(connection_text_, LabelText(d.connection_text));
  // Every source a line, when the live client names them.
  const QString sources = QString::fromStdString(core::SourcesSection(session_.status).tooltip);
  if (connection_text_->toolTip() != sources) connection_text_->setToolTip(sources);
  SetColour(connection_lamp_, QPalette::Window, ToQColor(d.connection_lamp));
  core::NoteLimits(session_.status, session_.alarms);
  status_bar_view_->Render(session_.status);
  {
    // The model's navigator may have its minimum above its maximum (maximum 0 with no
    // records); the bar then spans the two, as the core keeps the position between them.
    const QSignalBlocker block(record_navigator_);
    const core::Navigator& nav = d.navigator;
    record_navigator_->setRange(std::min(nav.minimum, nav.maximum),
                                std::max(nav.minimum, nav.maximum));
    record_navigator_->setValue(nav.value);
  }
  {
    const QSignalBlocker block_tcp(tcp_client_box_);
    tcp_client_box_->setChecked(d.tcp_client_checked);
    const QSignalBlocker block_style(chart_style_box_);
    chart_style_box_->setChecked(core::ChartStyleTicked(d));
  }
  chart_style_box_->setVisible(d.chart_style_visible);
  screenshot_button_->setVisible(d.screenshot_visible);
  QString chart_caption = DisplayText(d.chart_frame_caption);
  // With one satellite chosen, the caption says whose records the chart holds.
  if (!chart_caption.isEmpty() && d.chart.filter != core::SatelliteFilter::kBoth) {
    const std::string_view shown = core::SatelliteText(
        d.chart.filter == core::SatelliteFilter::kOrvanix ? core::Satellite::kOrvanix
                                                          : core::Satellite::kPeliko5);
    chart_caption += QStringLiteral(" - ") +
                     QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size())) +
                     QStringLiteral(" only");
  }
  chart_frame_->SetCaption(chart_caption);
  frame_log_->Refresh();
  open_kiss_->setEnabled(!d.batch_running);
  open_satnogs_->setEnabled(!d.batch_running);
  if (open_folder_ != nullptr) open_folder_->setEnabled(!d.batch_running);
  // Without a record an export would write an empty table or a report of empty fields.
  const bool records_held = session_.RecordCount() > 0;
  write_csv_->setEnabled(records_held);
  write_jsonl_->setEnabled(records_held);
  write_tlm_->setEnabled(records_held);
  time_axis_->setChecked(d.time_axis);
  follow_newest_->setChecked(d.follow_newest);
  satellite_choices_[static_cast<std::size_t>(d.satellite_filter)]->setChecked(true);
  ShowTitle();
}

void Form1::Option1_Click(int index) {
  session_.display.checked_button = index;  // the operator's click has selected it
  core::SelectChannel(session_, index);
  Render();
}

void Form1::HScroll1_Change(int position) {
  core::MoveNavigatorTo(session_, position);
  Render();
}

void Form1::ShowPickedRecord(int record) {
  last_pick_.from = session_.display.navigator.value;
  last_pick_.follow_newest = session_.display.follow_newest;
  last_pick_.when.start();
  core::MoveNavigatorTo(session_, record);
  Render();
}

void Form1::TakeBackPick() {
  if (!last_pick_.when.isValid() ||
      last_pick_.when.elapsed() > QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
    return;
  }
  last_pick_.when.invalidate();
  core::SetNavigatorValue(session_, last_pick_.from);
  session_.display.follow_newest = last_pick_.follow_newest;
  Render();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) {
    LayOutControls();
    FitCaptureSurface();  // the client area's view resizes it after the window's own resize
  }
  if (event->type() == QEvent::KeyPress && (watched == chart_ || watched == record_navigator_)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
      if (const std::optional<core::NavigationStep> step = NavigationKey(key->key())) {
        core::StepNavigator(session_, *step);
        Render();
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void Form1::MnuTimeAxis_Click(bool checked) {
  core::SetTimeAxis(session_, checked);
  Render();
}

void Form1::MnuSatellites_Click(core::SatelliteFilter filter) {
  core::SetSatelliteFilter(session_, filter);
  Render();
}

void Form1::MnuFollowNewest_Click(bool checked) {
  core::SetFollowNewest(session_, checked);
  Render();
}

// The channels' limits; a file that cannot be read, or its lines, are told unless conf.ini's own
// trouble is on the status line already.
void Form1::LoadLimits(const settings::Configuration& config) {
  const settings::StationLimits limits = settings::ReadStationLimits(config_path_, config);
  session_.alarms.SetLimits(limits.file.limits);
  if (!session_.display.status_line.empty()) return;
  if (!limits.error.empty()) {
    core::ShowFailure(session_.display, "cannot read " + limits.path + ": " + limits.error);
  } else if (!limits.file.notices.empty()) {
    core::ShowFailure(session_.display, settings::NoticeSummary(limits.path, limits.file.notices));
  }
}

void Form1::MnuGoTo_Click() {
  const std::optional<QString> text = go_to_question_ ? go_to_question_() : std::nullopt;
  if (!text) return;
  core::DismissFailure(session_.display);  // the operator's command: its outcome is read next
  const core::GoToTarget target = core::FindGoToTarget(session_, text->toStdString());
  if (target.record != 0) {
    core::MoveNavigatorTo(session_, target.record);
    // The complaint about an earlier attempt no longer holds.
    if (session_.display.status_line.starts_with(kGoToFailure))
      session_.display.status_line.clear();
  } else {
    core::ShowFailure(session_.display, kGoToFailure + target.reason);
  }
  Render();
}

void Form1::SaveChart_Click() {
  const std::optional<QString> path = save_chart_question_ ? save_chart_question_() : std::nullopt;
  if (!path) return;
  core::DismissFailure(session_.display);
  const std::string title =
      core::SavedChartTitle(chart_->Shown(), session_.display.chart_frame_caption);
  const std::string failure = chart_->SaveTo(*path, DisplayText(title));
  const std::string name = QFile::encodeName(*path).toStdString();
  if (failure.empty()) {
    session_.display.status_line = "chart saved to " + name;
  } else {
    core::ShowFailure(session_.display, "chart not saved to " + name + ": " + failure);
  }
  Render();
}

void Form1::Check1_Click(bool checked) {
  core::ChooseChartStyle(session_, checked);
  Render();
}

void Form1::Check5_Click(bool checked) {
  session_.display.tcp_client_checked = checked;
  core::FollowWhileConnected(session_, checked);
  // Until the first frame names its capture file, the operator learns where captures go.
  if (checked) session_.display.status_line = "captures go to " + capture_folder_;
  RunHook(hooks_.tcp_client_click);
}

void Form1::Command1_Click() { RunHook(hooks_.screenshot_click); }

// The converter's end arrives later through the platform, which shows the model again then.
void Form1::TakeScreenshot() {
  const exports::ScreenshotWindow window{
      [this] { RenderFields(); },
      [this](const std::string& path) { return SaveClientArea(path); },
      program_folder_,
  };
  exports::TakeScreenshot(session_, window);
}

std::string Form1::SaveClientArea(const std::string& path) {
  {
    // The copy goes into the persistent surface, as the classic pixel copy did; the surface is
    // kept at the client area's size by resizeEvent.
    QPainter painter(&capture_surface_);
    painter.drawPixmap(0, 0, client_->grab(QRect(QPoint(0, 0), capture_surface_.size())));
  }
  // Written under a temporary name and renamed when complete, so the converter never finds a
  // half-written bitmap and a failed save leaves an older file as it was.
  const QString name = QFile::decodeName(QByteArray::fromStdString(path));
  QDir().mkpath(QFileInfo(name).absolutePath());  // the user's data folder may not exist yet
  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString().toStdString();
  QImageWriter writer(&file, "BMP");
  if (!writer.write(capture_surface_.toImage())) return writer.errorString().toStdString();
  if (!file.commit()) return file.errorString().toStdString();
  return {};
}

void Form1::Timer1_Timer() {
  session_.display.connection_text = Winsock_State();
  // During an open command the chart is drawn once, at its end (RenderProgress).
  session_.display.batch_running ? RenderProgress() : Render();
}

// A burst of frames must not rebuild the chart once per frame; the live client asks for the
// chart on its own, a few times a second at most.
void Form1::KissSocket_DataArrival() {
  if (hooks_.socket_data_arrival) hooks_.socket_data_arrival();
  RenderFields();
}

std::string Form1::Winsock_State() {
  // Several sources: the text and the lamp speak for all of them.
  if (session_.status.sources.size() > 1) {
    session_.display.connection_lamp = core::ConnectionLamp(session_.status);
    return core::ConnectionText(session_.status);
  }
  const int state = hooks_.socket_state ? hooks_.socket_state() : sources::kSocketClosed;
  const std::string text = sources::ShowSocketState(session_.display, state);
  const std::string pass = hooks_.socket_pass ? hooks_.socket_pass() : std::string();
  return pass.empty() ? text : text + " " + pass;
}

// The batch marks itself as running in the model, which disables both open commands at every
// yield until it ends.
void Form1::MnuOpenKISSFile_Click() {
  core::DismissFailure(session_.display);
  AfterOpening(sources::OpenKissFiles(session_, [this] { return open_dialog_(kKissFileFilter); }));
}

void Form1::MnuOpenServerLog_Click() {
  core::DismissFailure(session_.display);
  AfterOpening(
      sources::OpenSatnogsFiles(session_, [this] { return open_dialog_(kSatnogsFileFilter); }));
}

void Form1::MnuFetchSatnogs_Click() {
  core::DismissFailure(session_.display);
  const auto fetched =
      FetchFromSatnogsDb(this, SatnogsFetchPlaceOf(sids_keys_, satnogs_db_api_, capture_folder_,
                                                   settings::ProcessEnvironment(program_folder_)));
  if (!fetched) return;
  OpenPaths(fetched->files);
  // A run that stopped says so over the open's summary: what opened is not all there is.
  if (!fetched->complete) core::ShowFailure(session_.display, fetched->line);
  Render();
}

void Form1::OpenCommandLineFiles(std::vector<std::string> paths) { OpenPaths(std::move(paths)); }

void Form1::MenuFileExit_Click() { close(); }

void Form1::WriteCSVFile_Click() { RunExport(ExportKind::kCsv, hooks_.write_csv_file); }

void Form1::WriteJSONFile_Click() { RunExport(ExportKind::kJsonLines, hooks_.write_jsonl_file); }

void Form1::WriteTLMFile_Click() { RunExport(ExportKind::kTlmReport, hooks_.write_tlm_file); }

void Form1::RunExport(ExportKind kind, const std::function<void()>& hook) {
  core::DismissFailure(session_.display);
  ExportWithQuestion(session_, kind, export_question_, hook,
                     {QFile::encodeName(LastFolder(kSaveFolder)).toStdString(), capture_folder_});
  Render();
}

void Form1::MnuInfo_Click() {
  if (info_ == nullptr) info_ = new Info(this);
  info_->Open();
}

Info* Form1::InfoWindow() const { return info_; }

// Only for this run: conf.ini's SIDS_SUBMIT decides again at the next start.
void Form1::MnuForwardSids_Click(bool checked) {
  const bool on = hooks_.forward_sids ? hooks_.forward_sids(checked) : checked;
  forward_sids_->setChecked(on);
  Render();
}

void Form1::MnuPublishMqtt_Click(bool checked) {
  const bool on = hooks_.publish_mqtt ? hooks_.publish_mqtt(checked) : checked;
  publish_mqtt_->setChecked(on);
  Render();
}

void Form1::MnuWriteInflux_Click(bool checked) {
  const bool on = hooks_.write_influx ? hooks_.write_influx(checked) : checked;
  write_influx_->setChecked(on);
  Render();
}

void Form1::ShowForwardingNotice(const std::string& line) {
  session_.display.frame_log.Append(line + "\r\n");
  session_.display.status_line = line;
  RenderFields();
}

// The operator's commands dismiss the failure that stands: their own outcome is read next.
void Form1::RunHook(const std::function<void()>& hook) {
  core::DismissFailure(session_.display);
  if (hook) hook();
  Render();
}

void Form1::closeEvent(QCloseEvent* event) {
  // Nothing is asked and no data is saved, only where the window was: the program ends with
  // its main window.
  if (info_ != nullptr) info_->close();
  SaveWindowPlacement({saveGeometry(), tabs_height_});
  event->accept();
  QCoreApplication::quit();
}

void Form1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  LayOutControls();
  FitCaptureSurface();
}

void Form1::FitCaptureSurface() {
  if (client_ != nullptr && capture_surface_.size() != client_->size()) {
    capture_surface_ = QPixmap(client_->size());
    capture_surface_.fill(kFormBackground);
  }
}

}  // namespace ui
