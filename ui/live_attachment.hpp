#pragma once
// Wires the live client into the main window: the window's TcpClientBox, StateTimer tick and
// data-arrival handlers run the client, the socket's data goes through the window's handler
// (which shows the fields after every burst), and the chart is replotted on ChartDue. The
// socket's server comes from the window's conf.ini.
//
// A window can be left running through a pass: while TCP client stays ticked, a failed attempt
// or a lost connection is tried again by itself, after kWindowFirstRetry, doubling up to
// kWindowRetryLimit while the failures go on. Every failure shows its address and reason in
// StatusLine with the wait ("cannot connect to 127.0.0.1:8101: connection refused; trying again
// in 4 s"); while connected, ConnectionText says since when and the beacons of this pass.

#include "forwarding/station_outputs.hpp"
#include "live/alarm_command.hpp"
#include "live/alarm_outlet.hpp"
#include "live/dashboard_feed.hpp"
#include "live/kiss_feed_server.hpp"
#include "live/live_client.hpp"
#include "live/sids_sender.hpp"
#include "ui/form1.hpp"
#include "web/station_web_view.hpp"

#include <chrono>
#include <optional>

namespace ui {

inline constexpr std::chrono::milliseconds kWindowFirstRetry{2000};
inline constexpr std::chrono::milliseconds kWindowRetryLimit{60000};

void AttachToWindow(live::LiveClient& client, Form1& window);

// The window's "Forward to SatNOGS DB" turns `sender` on and off, starting as conf.ini's
// SIDS_SUBMIT says; the client's beacons go to it; its queue goes to the station's status (the
// status bar's outputs) and its notices to FrameLog and StatusLine.
void AttachForwarding(live::SidsSender& sender, live::LiveClient& client, Form1& window);

// With KISS_SERVER_PORT in conf.ini, `feed` serves the client's frames to other programs; its
// lines (and a failure to listen) show in FrameLog and StatusLine.
void AttachKissFeed(live::KissFeedServer& feed, live::LiveClient& client, Form1& window);
// The dashboards' menu commands, queues (the station's status) and log lines; with MQTT_URL or
// INFLUX_URL set in conf.ini each starts on.
void AttachDashboards(live::DashboardFeed& feed, forwarding::StationOutputs& outputs,
                      live::LiveClient& client, Form1& window);

// With HTTP_PORT in conf.ini, `view` (made here) serves the read-only web view of the window's
// records and status; where it listens, what it refuses and why it cannot start show in FrameLog
// and StatusLine. An address open to the network without HTTP_TOKEN is refused, as the recorder
// refuses it.
void AttachWebView(std::optional<web::StationWebView>& view, live::LiveClient& client,
                   Form1& window);

// The stale rule on the client's connection: a satellite that becomes stale is a line in FrameLog
// and StatusLine, and the value fields are greyed while the satellite they show is stale. Every
// alarm of the live sources shows on StatusLine (one for the worse stands there until a newer
// one or a dismissal: core/status_line.hpp), and runs
// `command` (ALARM_COMMAND), whose failures show in FrameLog and StatusLine.
void AttachAlarms(live::AlarmOutlet& outlet, live::AlarmCommand& command, live::LiveClient& client,
                  Form1& window);

}  // namespace ui
