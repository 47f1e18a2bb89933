#!/usr/bin/env python3
"""Traces every dashed and dotted line of a sample sheet with kestrik-cli trace.

For each line of kind "dash" or "dot" in the sheet's truth file, the script clicks the
first two dashes (or dots) of the line with the dashed (dotted) trace; the trace then
follows the line to its end. The lines are added to the vector file given with -o,
which starts as a copy of --vectors when that is given.

    scripts/trace_truth_lines.py SHEET.bmp SHEET.truth.json -o OUT.vec [--vectors IN.vec]
        [--cli build/bin/kestrik-cli] [--thinned-rows] [--dots-from-raster]
"""
import argparse
import json
import math
import os
import shutil
import subprocess
import sys


def point_at(points, s):
    """The point at arc length s along a polyline."""
    done = 0.0
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        d = math.hypot(x1 - x0, y1 - y0)
        if done + d >= s and d > 0:
            t = (s - done) / d
            return x0 + t * (x1 - x0), y0 + t * (y1 - y0)
        done += d
    return points[-1]


def clicks_for(line):
    pts = line["points"]
    if line["kind"] == "dash":
        pieces = line.get("pieces") or []
        stations = [(a + b) / 2 for a, b in pieces[:2]]
    else:
        stations = line.get("dots", [])[:2]
    return [point_at(pts, s) for s in stations]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("sheet")
    ap.add_argument("truth")
    ap.add_argument("-o", dest="out", required=True)
    ap.add_argument("--vectors")
    ap.add_argument("--cli", default=os.path.join("build", "bin", "kestrik-cli"))
    ap.add_argument("--thinned-rows", action="store_true",
                    help="trace on the thinning passes' rows (dots survive there)")
    ap.add_argument("--dots-from-raster", action="store_true",
                    help="dotted traces take a dot the skeleton lost from the sheet's ink")
    a = ap.parse_args()
    if a.vectors:
        shutil.copyfile(a.vectors, a.out)
        idx_in, idx_out = a.vectors[:-3] + "idx", a.out[:-3] + "idx"
        if os.path.exists(idx_in):
            shutil.copyfile(idx_in, idx_out)
    truth = json.load(open(a.truth))
    traced = failed = 0
    for line in truth["polylines"]:
        if line["kind"] not in ("dash", "dot"):
            continue
        clicks = clicks_for(line)
        if len(clicks) < 2:
            continue
        at = ";".join("%.1f,%.1f" % c for c in clicks)
        mode = "dashed" if line["kind"] == "dash" else "dotted"
        cmd = [a.cli, "trace", a.sheet, "--at", at, "--mode", mode, "-o", a.out, "--json"]
        if a.thinned_rows:
            cmd.append("--thinned-rows")
        if a.dots_from_raster and mode == "dotted":
            cmd.append("--dots-from-raster")
        r = subprocess.run(cmd, capture_output=True, text=True)
        if r.returncode == 0:
            traced += 1
        else:
            failed += 1
            sys.stderr.write("line %s (%s): %s" % (line["id"], mode, r.stderr))
    print("traced %d lines, %d failed" % (traced, failed))


if __name__ == "__main__":
    main()
