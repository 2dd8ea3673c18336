#!/usr/bin/env python3
"""Start-up figures of the window against the headless road.

  xvfb-run -a python3 bench/window_start.py build      (a real X server)
  QT_QPA_PLATFORM=offscreen python3 bench/window_start.py build

Prints the median and the worst of N runs for: the headless road (zeq-env --headless,
process start to exit) and the windowed road (process start to the first preview
exposed and painted, measured by window_start_probe).
"""
import statistics
import subprocess
import sys
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20


def headless():
    start = time.perf_counter_ns()
    subprocess.run([f"{build}/app/zeq-env", "--headless"], stdout=subprocess.DEVNULL, check=True)
    return (time.perf_counter_ns() - start) / 1e6


def first_preview():
    start = time.time_ns()
    out = subprocess.run([f"{build}/bench/window_start_probe"], capture_output=True, text=True, check=True)
    return (int(out.stdout.strip()) - start) / 1e6


for name, probe in (("headless run", headless), ("start to first preview shown", first_preview)):
    probe()  # warm the file cache
    times = sorted(probe() for _ in range(runs))
    print(f"{name}: median {statistics.median(times):.1f} ms, worst {times[-1]:.1f} ms ({runs} runs)")
