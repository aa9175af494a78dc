#pragma once
// The state of the live client's TCP socket as the window shows it: a state number 0 to 9, its
// text in ConnectionText and its colour in ConnectionLamp.
//   7 => "Connected", green lamp      9 => "Error", red lamp      12 => "", lamp as it was

#include <string>

#include "core/display_model.hpp"

namespace sources {

// The socket's state numbers, in the classic TCP control's numbering.
enum SocketState : int {
  kSocketClosed = 0,
  kSocketOpen = 1,
  kSocketListening = 2,
  kSocketConnectionPending = 3,
  kSocketResolvingHost = 4,
  kSocketHostResolved = 5,
  kSocketConnecting = 6,
  kSocketConnected = 7,
  kSocketPeerClosing = 8,
  kSocketError = 9,
};

// The text of a state number; empty for a number outside 0..9.
std::string SocketStateText(int state);

// Reads the state number, sets the lamp's colour for the numbers 0 to 9 and returns the text.
// Any other number gives an empty text and leaves the lamp alone.
std::string ShowSocketState(core::DisplayModel& display, int state);

}  // namespace sources
