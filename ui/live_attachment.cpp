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

}  // namespace ui
