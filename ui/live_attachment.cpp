#include "ui/live_attachment.hpp"

#include <QDateTime>

#include "core/status_line.hpp"
#include "forwarding/output_status.hpp"
#include "sources/live_socket_state.hpp"
#include "ui/sources_dialog.hpp"

namespace ui {

namespace {

std::string WaitText(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " s";
  return std::to_string(wait.count()) + " ms";
}

// A failure says the address and the reason, and when the client tries again; it stands on the
// status line, except when it repeats the source's failure before (the retries of a source that
// stays away are its section's news, not a new failure). A connection and the operator's
// disconnection say so.
void ShowLiveState(live::LiveClient& client, Form1& window, std::size_t source, int state,
                   std::string& reported_failure) {
  core::DisplayModel& display = client.SessionShown().display;
  std::string& status = display.status_line;
  live::KissLink& link = client.Link(source);
  if (state == sources::kSocketError || state == sources::kSocketPeerClosing) {
    const std::string& failure = link.Failure();
    std::string text = failure.empty() ? sources::SocketStateText(state) : failure;
    if (const auto wait = client.PendingRetry(source)) {
      text += "; trying again in " + WaitText(*wait);
    }
    if (failure.empty() || failure != reported_failure) {
      reported_failure = failure;
      core::ShowFailure(display, std::move(text));
    } else {
      status = std::move(text);
    }
  } else if (state == sources::kSocketConnected) {
    reported_failure.clear();
    status = "connected to " + link.Address();
  } else if (state == sources::kSocketClosed && !client.SessionShown().display.tcp_client_checked) {
    // The operator cleared the box: no attempt is pending any more, whatever the line said.
    reported_failure.clear();
    status = "disconnected from " + link.Address();
  } else {
    return;
  }
  window.Timer1_Timer();  // ConnectionText and the lamp follow at once, not at the next tick
}

}  // namespace

void AttachToWindow(live::LiveClient& client, Form1& window) {
  client.SetServer(window.ConfiguredServer());
  client.SetReconnectWait(sources::LiveReconnectWait(kWindowFirstRetry, kWindowRetryLimit));
  for (const settings::SourceAddress& source : window.ConfiguredSources()) {
    client.AddSource(source);
  }
  Form1Hooks& hooks = window.Hooks();
  hooks.tcp_client_click = [&client] { client.ApplyTcpClientBox(); };
  // One source's state; with several the window reads the station's status instead.
  hooks.socket_state = [&client] { return client.CombinedState(); };
  hooks.socket_pass = [&client] { return client.PassText(); };
  hooks.socket_data_arrival = [&client] { client.ReadArrivedBytes(); };
  for (std::size_t i = 0; i < client.SourceCount(); ++i) {
    QObject::disconnect(&client.Link(i), &live::KissLink::DataArrival, &client,
                        &live::LiveClient::ReadArrivedBytes);
    QObject::connect(&client.Link(i), &live::KissLink::DataArrival, &window,
                     &Form1::KissSocket_DataArrival);
  }
  QObject::connect(&client, &live::LiveClient::ChartDue, &window, &Form1::RenderChart);
  AttachSourcesDialog(client, window);
  // A copy that another source brought first shows the counts instead of a capture line.
  QObject::connect(&client, &live::LiveClient::DuplicateHeard, &window,
                   [&client](std::size_t, std::size_t) {
                     client.SessionShown().display.status_line = client.CountsText();
                   });
  // Emitted after the client's own handling, which has set the retry by then.
  QObject::connect(&client, &live::LiveClient::SourceStateChanged, &window,
                   [&client, &window, reported = std::vector<std::string>(client.SourceCount())](
                       std::size_t source, int state) mutable {
                     ShowLiveState(client, window, source, state, reported.at(source));
                   });
}

void AttachForwarding(live::SidsSender& sender, live::LiveClient& client, Form1& window) {
  live::ForwardFrames(client, sender);
  QObject::connect(&sender, &live::SidsSender::Notice, &window, &Form1::ShowForwardingNotice);
  // The queue goes to the station's status, for the status bar's outputs.
  const auto note = [&sender, &client, &window] {
    core::OutputOf(client.SessionShown().status, core::Output::kSids) =
        forwarding::OutputStatusOf(sender.Counts(), sender.Enabled());
    window.RenderFields();
  };
  note();
  QObject::connect(&sender, &live::SidsSender::QueueChanged, &window, note);
  window.Hooks().forward_sids = [&sender](bool on) { return sender.SetEnabled(on); };
  if (window.SidsKeys().submit) window.MnuForwardSids_Click(true);
}

void AttachKissFeed(live::KissFeedServer& feed, live::LiveClient& client, Form1& window) {
  if (!window.KissFeedPort()) return;
  QObject::connect(&feed, &live::KissFeedServer::Notice, &window, &Form1::ShowForwardingNotice);
  const std::string failure = feed.Listen(window.KissFeedAddress(), *window.KissFeedPort());
  if (!failure.empty()) {
    window.ShowForwardingNotice(failure);
    core::MarkFailure(client.SessionShown().display);
    window.RenderFields();
    return;
  }
  live::ServeFrames(client, feed);
}

void AttachWebView(std::optional<web::StationWebView>& view, live::LiveClient& client,
                   Form1& window) {
  const Form1::WebViewKeys& keys = window.WebView();
  if (!keys.port) return;
  const auto refuse = [&client, &window](const std::string& reason) {
    window.ShowForwardingNotice(reason);
    core::MarkFailure(client.SessionShown().display);
    window.RenderFields();
  };
  if (!keys.problem.empty()) return refuse(keys.problem);
  // The window's series come from the records it holds.
  const web::WebFacts facts{TLM_VERSION, QDateTime::currentMSecsSinceEpoch(),
                            window.CaptureFolder(), false};
  view.emplace(client.SessionShown(), facts, keys.token);
  QObject::connect(&*view, &web::StationWebView::Notice, &window, &Form1::ShowForwardingNotice);
  if (const std::string failure = view->Listen(keys.address, *keys.port); !failure.empty()) {
    view.reset();
    return refuse(failure);
  }
  view->Follow(client);
}

void AttachDashboards(live::DashboardFeed& feed, forwarding::StationOutputs& outputs,
                      live::LiveClient& client, Form1& window) {
  feed.Connect(client);
  QObject::connect(&feed, &live::DashboardFeed::Notice, &window, &Form1::ShowForwardingNotice);
  const auto note = [&outputs, &client, &window] {
    forwarding::NoteDashboards(client.SessionShown().status, outputs);
    window.RenderFields();
  };
  note();
  QObject::connect(&feed, &live::DashboardFeed::QueueChanged, &window, note);
  const auto toggle = [&outputs, &feed](forwarding::Dashboard which) {
    return [&outputs, &feed, which](bool on) {
      const bool now = outputs.SetEnabled(which, on);
      feed.Poll();
      return now;
    };
  };
  window.Hooks().publish_mqtt = toggle(forwarding::Dashboard::kMqtt);
  window.Hooks().write_influx = toggle(forwarding::Dashboard::kInflux);
  if (outputs.Configured(forwarding::Dashboard::kMqtt)) window.MnuPublishMqtt_Click(true);
  if (outputs.Configured(forwarding::Dashboard::kInflux)) window.MnuWriteInflux_Click(true);
}

void AttachAlarms(live::AlarmOutlet& outlet, live::AlarmCommand& command, live::LiveClient& client,
                  Form1& window) {
  outlet.Connect(client);
  QObject::connect(&outlet, &live::AlarmOutlet::Line, &window, &Form1::ShowForwardingNotice);
  QObject::connect(&outlet, &live::AlarmOutlet::StaleChanged, &window, &Form1::RenderFields);
  QObject::connect(&outlet, &live::AlarmOutlet::Raised, &command, &live::AlarmCommand::Run);
  // An alarm for the worse stands on the status line until a newer one or a dismissal; its
  // line is in FrameLog already.
  QObject::connect(&outlet, &live::AlarmOutlet::Raised, &window,
                   [&client, &window](const core::Alarm& alarm) {
                     core::Session& session = client.SessionShown();
                     core::ShowAlarm(session.display, alarm, session.date_format);
                     window.RenderFields();
                   });
  QObject::connect(&command, &live::AlarmCommand::Notice, &window, &Form1::ShowForwardingNotice);
  if (!command.Problem().empty()) window.ShowForwardingNotice(command.Problem());
}

}  // namespace ui
