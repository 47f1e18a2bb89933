#!/bin/sh
# Times our mosaic of two 7,000 x 5,000 24-bit sheets (bench_mosaic) against OpenCV's
# warpAffine of a sheet of the same size into a canvas of the same size, bilinear and
# single-threaded, plus copying the first sheet in: the work of a mosaic done by a
# general image library. Installs python3-opencv when missing.
# Usage: bench/peers/compare_mosaic.sh [BUILD_DIR]
set -eu
build=${1:-build}
# Debian's own interpreter: the packages below install for it.
PY=/usr/bin/python3
if ! $PY -c 'import cv2' 2>/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -q --no-install-recommends python3-opencv >/dev/null
fi
"$build/bin/bench_mosaic" --benchmark_filter=BM_Mosaic24
$PY - <<'PY'
import math, resource, time
import cv2, numpy as np
cv2.setNumThreads(1)
rng = np.random.default_rng(1)
first = rng.integers(0, 256, (5000, 7000, 3), dtype=np.uint8)
second = rng.integers(0, 256, (5000, 7000, 3), dtype=np.uint8)
a = math.radians(0.5)
M = np.array([[math.cos(a), -math.sin(a), 3500], [math.sin(a), math.cos(a), -20]], dtype=np.float64)
corners = np.array([[0, 0, 1], [6999, 0, 1], [0, 4999, 1], [6999, 4999, 1]], dtype=np.float64) @ M.T
x0, y0 = min(0, math.floor(corners[:, 0].min())), min(0, math.floor(corners[:, 1].min()))
x1, y1 = max(6999, math.ceil(corners[:, 0].max())), max(4999, math.ceil(corners[:, 1].max()))
w, h = x1 - x0 + 1, y1 - y0 + 1
M[0, 2] -= x0
M[1, 2] -= y0
best = cpu = None
for _ in range(3):
    t, c = time.perf_counter(), time.process_time()
    canvas = np.full((h, w, 3), 255, np.uint8)
    canvas[-y0:-y0 + 5000, -x0:-x0 + 7000] = first
    cv2.warpAffine(second, M, (w, h), dst=canvas, flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_TRANSPARENT)
    dt, dc = time.perf_counter() - t, time.process_time() - c
    best = dt if best is None else min(best, dt)
    cpu = dc if cpu is None else min(cpu, dc)
print("OpenCV warpAffine mosaic %d x %d: %.0f ms wall, %.0f ms CPU (best of 3), peak %.0f MB"
      % (w, h, best * 1000, cpu * 1000, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024))
PY
