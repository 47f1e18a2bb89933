#!/bin/sh
# Times kestrik-cli vectorize against potrace (tracing the same bitmap) and
# scikit-image skeletonize (thinning only) on one generated 14,000 x 10,000 contour
# sheet, side by side in one run, and prints the time ratios and peak memory.
#
# Usage: bench/peers/compare_vectorize.sh [KESTRIK_CLI] [WORK_DIR]
#   KESTRIK_CLI defaults to build/bin/kestrik-cli of this checkout; WORK_DIR to a new
#   temporary directory (removed afterwards unless given).
# Targets: kestrik / potrace <= 1.0 (goal 0.5); kestrik / skeletonize <= 0.2.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cli=${1:-$root/build/bin/kestrik-cli}
if [ ! -x "$cli" ]; then
    echo "compare_vectorize: no kestrik-cli at $cli (build it first)" >&2
    exit 1
fi

need=""
command -v potrace >/dev/null 2>&1 || need="$need potrace"
/usr/bin/python3 -c "import skimage, PIL" >/dev/null 2>&1 || need="$need python3-skimage python3-pil"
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
sheet="$work/sheet.bmp"

echo "generating a 14000 x 10000 contour sheet" >&2
"$cli" generate-sheet "$sheet" --kind contour --size 14000,10000 --seed 7 >&2

# Wall-clock seconds and peak resident kilobytes of a command, from GNU time.
measure() {
    name=$1
    shift
    /usr/bin/time -v -o "$work/$name.time" "$@" >"$work/$name.out" 2>"$work/$name.err"
    secs=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,t,":"); s=0; for(i=1;i<=n;i++) s=s*60+t[i]; print s}' "$work/$name.time")
    peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/$name.time")
    echo "$secs $peak"
}

set -- $(measure kestrik "$cli" vectorize "$sheet" --map-type 0 --char-size 15 -o "$work/sheet.vec")
k_s=$1 k_m=$2
set -- $(measure potrace potrace -b svg -o "$work/sheet.svg" "$sheet")
p_s=$1 p_m=$2
set -- $(measure skeletonize /usr/bin/python3 "$here/skeletonize_peer.py" "$sheet")
s_s=$1 s_m=$2

summary=$(tr '\r' '\n' <"$work/kestrik.err" | grep ' lines, ' | tail -1)
echo "kestrik-cli vectorize: $summary"
echo "skeletonize detail:    $(cat "$work/skeletonize.out")"
printf '%-24s %10s %14s\n' "program" "seconds" "peak RSS (MB)"
printf '%-24s %10.2f %14.1f\n' "kestrik-cli vectorize" "$k_s" "$(echo "$k_m / 1024" | bc -l)"
printf '%-24s %10.2f %14.1f\n' "potrace (svg)" "$p_s" "$(echo "$p_m / 1024" | bc -l)"
printf '%-24s %10.2f %14.1f\n' "skimage skeletonize" "$s_s" "$(echo "$s_m / 1024" | bc -l)"
printf 'ratio kestrik/potrace     %.3f  (target <= 1.0, goal 0.5)\n' "$(echo "$k_s / $p_s" | bc -l)"
printf 'ratio kestrik/skeletonize %.3f  (target <= 0.2)\n' "$(echo "$k_s / $s_s" | bc -l)"
