#pragma once
// The windowed road of main. The window and the toolkit live in a module of their own
// (zeq_window.so / zeq_window.dll beside the executable) that the entry point loads
// only on this road, so the headless road never pays for loading Qt. Free of Qt headers.

namespace zeq::window {

// Loads the window's module and runs its entry point, which ends the process with
// status 0 when the window closes. Without the module the crash log says why, and 0
// is returned.
int open_window();

// Inside the module: creates the application object, runs the main window until it
// is closed and answers every failure with the crash report. Then ends the process
// with exit status 0 at once, without waiting for background threads.
[[noreturn]] void windowed_mode();

// The module's entry point, looked up by this name.
inline constexpr const char* WINDOW_ENTRY = "zeq_windowed_mode";

}  // namespace zeq::window

extern "C" int zeq_windowed_mode();
