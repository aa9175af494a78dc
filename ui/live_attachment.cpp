#include "ui/live_attachment.hpp"

#include "core/status_line.hpp"
#include "sources/live_socket_state.hpp"
#include "ui/sources_dialog.hpp"

namespace ui {

namespace {

std::string WaitText(std::chrono::milliseconds wait) {
  if (wait.count() % 1000 == 0) return std::to_string(wait.count() / 1000) + " s";
  return std::to_string(wait.count()) + " ms";
}

// A failure says the address and the reason, and when the client tries again; a connection
// and the operator's disconnection say so, so that the failure before them does not stay on the
// status line.
void ShowLiveState(live::LiveClient& client, Form1& window, std::size_t source, int state) {
  std::string& status = client.SessionShown().display.status_line;
  live::KissLink& link = client.Link(source);
  if (state == sources::kSocketError || state == sources::kSocketPeerClosing) {
    const std::string& failure = link.Failure();
    status = failure.empty() ? sources::SocketStateText(state) : failure;
    if (const auto wait = client.PendingRetry(source)) {
      status += "; trying again in " + WaitText(*wait);
    }
    core::MarkFailure(client.SessionShown().display);
  } else if (state == sources::kSocketConnected) {
    status = "connected to " + link.Address();
  } else if (state == sources::kSocketClosed && !client.SessionShown().display.tcp_client_checked) {
    // The operator cleared the box: no attempt is pending any more, whatever the line said.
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
  // The lamp is green while any source is connected.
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
                   [&client, &window](std::size_t source, int state) {
                     ShowLiveState(client, window, source, state);
                   });
}

void AttachForwarding(live::SidsSender& sender, live::LiveClient& client, Form1& window) {
  live::ForwardFrames(client, sender);
  QObject::connect(&sender, &live::SidsSender::Notice, &window, &Form1::ShowForwardingNotice);
  QObject::connect(&sender, &live::SidsSender::QueueChanged, &window, [&sender, &window] {
    window.ShowForwardingQueue(sender.Enabled() ? sender.QueueText() : std::string());
  });
  window.Hooks().forward_sids = [&sender](bool on) { return sender.SetEnabled(on); };
  if (window.SidsKeys().submit) window.MnuForwardSids_Click(true);
}

void AttachKissFeed(live::KissFeedServer& feed, live::LiveClient& client, Form1& window) {
  if (!window.KissFeedPort()) return;
  QObject::connect(&feed, &live::KissFeedServer::Notice, &window, &Form1::ShowForwardingNotice);
  const std::string failure = feed.Listen(window.KissFeedAddress(), *window.KissFeedPort());
  if (!failure.empty()) {
    window.ShowForwardingNotice(failure);
    return;
  }
  live::ServeFrames(client, feed);
}

void AttachDashboards(live::DashboardFeed& feed, forwarding::StationOutputs& outputs,
                      live::LiveClient& client, Form1& window) {
  feed.Connect(client);
  QObject::connect(&feed, &live::DashboardFeed::Notice, &window, &Form1::ShowForwardingNotice);
  QObject::connect(&feed, &live::DashboardFeed::QueueChanged, &window, [&outputs, &window] {
    std::string text;
    for (const std::string& queue : outputs.QueueTexts())
      text += (text.empty() ? "" : "   ") + queue;
    window.ShowDashboardQueues(text);
  });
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
  QObject::connect(&command, &live::AlarmCommand::Notice, &window, &Form1::ShowForwardingNotice);
  if (!command.Problem().empty()) window.ShowForwardingNotice(command.Problem());
}

}  // namespace ui
