#!/bin/sh
# Times our exports of the generated 1,000,000-vertex sheet against GDAL's ogr2ogr
# converting our DXF to DXF. Usage: bench/peers/compare_export.sh [BUILD_DIR]
set -eu
build=${1:-build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
KESTRIK_BENCH_OUT="$out" "$build/bin/bench_export" --benchmark_filter='BM_Export.*/50000'
start=$(date +%s%N)
ogr2ogr -f DXF "$out/ogr_copy.dxf" "$out/sheet_50000.dxf"
end=$(date +%s%N)
echo "ogr2ogr -f DXF, our 1,000,000-vertex DXF to DXF: $(( (end - start) / 1000000 )) ms"
