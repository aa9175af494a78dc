#include "ui/live_attachment.hpp"

namespace ui {

void AttachToWindow(live::LiveClient& client, Form1& window) {
  client.SetServer(window.ConfiguredServer());
  Form1Hooks& hooks = window.Hooks();
  hooks.tcp_client_click = [&client] { client.ApplyTcpClientBox(); };
  hooks.socket_state = [&client] { return client.Socket().State(); };
  hooks.socket_data_arrival = [&client] { client.ReadArrivedBytes(); };
  QObject::disconnect(&client.Socket(), &live::KissSocket::DataArrival, &client,
                      &live::LiveClient::ReadArrivedBytes);
  QObject::connect(&client.Socket(), &live::KissSocket::DataArrival, &window,
                   &Form1::KissSocket_DataArrival);
  QObject::connect(&client, &live::LiveClient::ChartDue, &window, &Form1::RenderChart);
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

}  // namespace ui
