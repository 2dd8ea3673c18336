// The window's module: its one entry point, which zeq-env looks up by name.
#include "app/window/windowed_mode.hpp"

extern "C" int zeq_windowed_mode() {
  zeq::window::windowed_mode();
}
