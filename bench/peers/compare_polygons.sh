#!/bin/sh
# Times kestrik-cli clean and polygons --build against GDAL's ST_Polygonize (SQLite
# dialect of ogrinfo) on the same lines, on one generated 14,000 x 10,000 parcel
# sheet vectorized as a straight-line map, side by side in one run; prints wall time
# and peak memory of each step, the polygon counts and areas, and how many of our
# polygons GDAL finds valid.
#
# Usage: bench/peers/compare_polygons.sh [KESTRIK_CLI] [WORK_DIR]
# Target: kestrik polygons --build faster than GDAL's polygonize of the same lines.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cli=${1:-$root/build/bin/kestrik-cli}
if [ ! -x "$cli" ]; then
    echo "compare_polygons: no kestrik-cli at $cli (build it first)" >&2
    exit 1
fi
# The script changes into its work folder: keep the program reachable from there.
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
if ! command -v ogrinfo >/dev/null 2>&1; then
    echo "compare_polygons: GDAL's ogrinfo is not installed" >&2
    exit 1
fi
if [ $# -ge 2 ]; then
    work=$2
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
cd "$work"

timed() {
    label=$1
    shift
    /usr/bin/time -o time.txt -f "$label: %e s wall, %M KB peak" "$@"
    cat time.txt >&2
}

"$cli" generate-sheet sheet.bmp --kind parcel --size 14000,10000 --seed 11 >/dev/null 2>&1
timed "vectorize" "$cli" vectorize sheet.bmp --map-type 3 --json >/dev/null
timed "clean" "$cli" clean sheet.vec --raster sheet.bmp --map-type 3 --connect-gap 20 --delete-short 16 \
    --straighten --join-ends 3 -o clean.vec --json >/dev/null
timed "polygons --overlay-points --split-crossings" "$cli" polygons clean.vec --overlay-points --split-crossings \
    -o noded.vec --json >/dev/null
timed "polygons --build" "$cli" polygons noded.vec --build --layer 90 -o built.vec --json >built.json
"$cli" export noded.vec --format mif -o noded.mif >/dev/null 2>&1
"$cli" export built.vec --format mif -o built.mif >/dev/null 2>&1
timed "GDAL ST_Polygonize" ogrinfo -ro -q noded.mif -dialect SQLite -sql \
    "SELECT ST_NumGeometries(ST_Polygonize(geometry)) AS gdal_polygons, ST_Area(ST_Polygonize(geometry)) AS gdal_area FROM (SELECT ST_Union(geometry) AS geometry FROM noded)" >gdal.txt
grep '=' gdal.txt
ogrinfo -ro -q built.mif -dialect SQLite -sql \
    "SELECT COUNT(*) AS our_polygons, SUM(ST_IsValid(MakePolygon(geometry))) AS valid, SUM(ST_Area(MakePolygon(geometry))) AS our_area FROM built WHERE TRIM(LayerNo)='90'" 2>/dev/null |
    grep '='
# Face by face: every face GDAL finds in the same lines (islands and faces with holes
# by their outer ring) against our polygons.
if /usr/bin/python3 -c 'import osgeo.ogr' 2>/dev/null; then
    /usr/bin/python3 "$root/tests/postproc/gdal_faces.py" noded.mif built.mif 90
fi
