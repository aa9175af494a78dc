#pragma once
// Wires the live client into the main window: the window's TcpClientBox, StateTimer tick and
// data-arrival handlers run the client, the socket's data goes through the window's handler
// (which shows the fields after every burst), and the chart is replotted on ChartDue. The
// socket's server comes from the window's conf.ini.

#include "live/live_client.hpp"
#include "live/sids_sender.hpp"
#include "ui/form1.hpp"

namespace ui {

void AttachToWindow(live::LiveClient& client, Form1& window);

// The window's "Forward to SatNOGS DB" turns `sender` on and off, starting as conf.ini's
// SIDS_SUBMIT says; the client's beacons go to it; its queue shows after ConnectionText and its
// notices in FrameLog and StatusLine.
void AttachForwarding(live::SidsSender& sender, live::LiveClient& client, Form1& window);

}  // namespace ui
