// The headless recorder as a program of its own, for the tests that run it, signal it and read
// its output exactly as an operator's service manager would.

#include "ui/live_recorder.hpp"

int main(int argc, char* argv[]) { return ui::RunLiveRecorder(argc, argv); }
