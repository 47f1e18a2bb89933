#!/bin/sh
# Binarization and clean-up beside their closest peers, in one run on one file: a
# generated 7,000 x 5,000 true-colour sheet (the same pixels bench_binarize builds).
#   convert to 8 bits      PIL Image.quantize(256, MEDIANCUT, no dither)
#   methods 0-3            OpenCV inRange (a colour box on the 24-bit image / gray)
#   --auto                 OpenCV cvtColor to gray + adaptiveThreshold (41, mean)
#   spots, holes           OpenCV connectedComponentsWithStats (8- / 4-connected) and
#                          removal of the small components through their labels
# OpenCV runs single-threaded (cv2.setNumThreads(1)). Prints each step's time, the
# ratio to its peer (target <= 1.5 and under one second), and the peak memory of
# kestrik-cli binarize --auto and convert-8bit on the sheet (target under three
# copies of the 24-bit image, 315 MB). Times are CPU times (the machines these run on
# are shared, so wall times are not usable), best of three.
#
# Usage: bench/peers/compare_binarize.sh [BUILD_DIR] [WORK_DIR]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
cli=$build/bin/kestrik-cli
bench=$build/bin/bench_binarize
for p in "$cli" "$bench"; do
    if [ ! -x "$p" ]; then
        echo "compare_binarize: no $p (build kestrik-cli and bench_binarize first)" >&2
        exit 1
    fi
done

need=""
/usr/bin/python3 -c "import cv2" >/dev/null 2>&1 || need="$need python3-opencv"
/usr/bin/python3 -c "import PIL" >/dev/null 2>&1 || need="$need python3-pil"
if [ -n "$need" ]; then
    echo "installing:$need" >&2
    if [ "$(id -u)" = 0 ]; then apt-get install -y $need >&2; else sudo apt-get install -y $need >&2; fi
fi

if [ $# -ge 2 ]; then
    work=$2
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

echo "generating a 7000 x 5000 colour sheet" >&2
"$cli" generate-sheet --kind colour --size 7000,5000 --seed 11 --shade 0.3 "$work/scan.bmp" >&2

echo "running bench_binarize" >&2
"$bench" --benchmark_format=json --benchmark_out="$work/ours.json" >/dev/null

mem() {  # peak resident MB of a command
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.0f", $1 / 1024}'
}
auto_mb=$(mem "$cli" binarize "$work/scan.bmp" -o "$work/auto.bmp" --auto)
conv_mb=$(mem "$cli" convert-8bit "$work/scan.bmp" "$work/s8.bmp")

/usr/bin/python3 - "$work" "$auto_mb" "$conv_mb" <<'PY'
import json, sys, time
import numpy as np
import cv2
from PIL import Image

work, auto_mb, conv_mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
cv2.setNumThreads(1)
bgr = cv2.imread(work + "/scan.bmp", cv2.IMREAD_COLOR)
gray = cv2.cvtColor(bgr, cv2.COLOR_BGR2GRAY)
pil = Image.open(work + "/scan.bmp").convert("RGB")
binary = (cv2.imread(work + "/auto.bmp", cv2.IMREAD_GRAYSCALE) < 128).astype(np.uint8)

def best(f, n=3):
    t = []
    for _ in range(n):
        s = time.process_time(); f(); t.append(time.process_time() - s)
    return min(t) * 1000.0

def drop_small(mask, conn, limit):
    n, labels, stats, _ = cv2.connectedComponentsWithStats(mask, connectivity=conn)
    keep = (stats[:, cv2.CC_STAT_AREA] > limit).astype(np.uint8)
    keep[0] = 0
    return keep[labels]

peers = {
    "convert to 8 bits": best(lambda: pil.quantize(256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)),
    "method": best(lambda: cv2.inRange(bgr, (10, 50, 110), (70, 110, 190))),
    "method 3": best(lambda: cv2.inRange(gray, 0, 150)),
    "auto": best(lambda: cv2.adaptiveThreshold(cv2.cvtColor(bgr, cv2.COLOR_BGR2GRAY), 255,
                                               cv2.ADAPTIVE_THRESH_MEAN_C, cv2.THRESH_BINARY, 41, 10)),
    "spots": best(lambda: drop_small(binary, 8, 10)),
    "holes": best(lambda: drop_small(1 - binary, 4, 10)),
}
ours = {b["name"]: b["cpu_time"] for b in json.load(open(work + "/ours.json"))["benchmarks"]}
rows = [
    ("convert to 8 bits", "BM_ConvertTo8Bit/iterations:3", "convert to 8 bits", "PIL quantize MEDIANCUT"),
    ("method 0", "BM_Method/0/iterations:3", "method", "cv2.inRange (BGR)"),
    ("method 1", "BM_Method/1/iterations:3", "method", "cv2.inRange (BGR)"),
    ("method 2", "BM_Method/2/iterations:3", "method", "cv2.inRange (BGR)"),
    ("method 3", "BM_Method/3/iterations:3", "method 3", "cv2.inRange (gray)"),
    ("--auto", "BM_AutoSauvola/iterations:3", "auto", "cvtColor + adaptiveThreshold"),
    ("spots", "BM_Spots/10/iterations:3", "spots", "connectedComponentsWithStats 8"),
    ("holes", "BM_Holes/10/iterations:3", "holes", "connectedComponentsWithStats 4"),
]
print("%-18s %10s %10s %7s  %s" % ("step", "ours ms", "peer ms", "ratio", "peer"))
for label, key, peer, what in rows:
    o, p = ours.get(key, float("nan")), peers[peer]
    print("%-18s %10.1f %10.1f %7.2f  %s" % (label, o, p, o / p, what))
print("peak memory: binarize --auto %d MB, convert-8bit %d MB (24-bit image %.0f MB)"
      % (auto_mb, conv_mb, 7000 * 5000 * 3 / 1e6))
PY
