#!/usr/bin/env python3
"""Times whole zeq-env processes: the headless run with --target, start to exit.

usage: bench/headless_time.py [ZEQ_ENV] [RUNS]   (default build/app/zeq-env, 200 runs)
Prints the median and other quantiles in milliseconds, and the largest peak memory.
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

exe = sys.argv[1] if len(sys.argv) > 1 else "build/app/zeq-env"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 200
cases = {
    "headless --target": ["--headless", "--platform", "web", "--backend", "--target"],
    "headless, no write": ["--headless", "--platform", "game", "--monetized"],
}
with tempfile.TemporaryDirectory() as tmp:
    for label, args in cases.items():
        if args[-1] == "--target":
            args = args + [os.path.join(tmp, "out")]
        times = []
        for _ in range(runs):
            t0 = time.perf_counter()
            subprocess.run([exe, *args], check=True, stdout=subprocess.DEVNULL)
            times.append((time.perf_counter() - t0) * 1000)
        q = statistics.quantiles(times, n=10)
        print(f"{label:20s} median {statistics.median(times):6.2f} ms  p10 {q[0]:6.2f}  p90 {q[-1]:6.2f}  ({runs} runs)")
peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(f"peak resident memory of one run: {peak_kib / 1024:.1f} MiB")
