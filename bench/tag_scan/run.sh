#!/usr/bin/env bash
# Tag-scan benchmark: the player's `tavlo --scan FOLDER` against a TagLib
# reader (taglib_scan) and the mediainfo command line, over the same corpus in
# one run. Prints files per second for each and the ratios; run by hand.
#
#   bench/tag_scan/run.sh [-b BUILD_DIR] [-n COUNT] [-r RUNS] [CORPUS_DIR]
#
# BUILD_DIR defaults to the repository's build/ (tavlo in bin/, taglib_scan in
# bench/); TAVLO=... and TAGLIB_SCAN=... override either binary. CORPUS_DIR
# defaults to /tmp/tavlo-scan-corpus and is made (COUNT files, default 2000)
# when missing or empty. Nothing is dropped from the page cache: every run is
# warm-cache, and each tool runs once untimed before its timed runs.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$here/../.." && pwd)/build
count=2000
runs=3
while getopts "b:n:r:h" opt; do
  case $opt in
    b) build=$OPTARG ;;
    n) count=$OPTARG ;;
    r) runs=$OPTARG ;;
    *) sed -n '2,12s/^# \{0,1\}//p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
corpus=${1:-/tmp/tavlo-scan-corpus}
tavlo=${TAVLO:-$build/bin/tavlo}
taglib_scan=${TAGLIB_SCAN:-$build/bench/taglib_scan}
out=${TMPDIR:-/tmp}/tavlo-scan-lines
mkdir -p "$out"

if [[ ! -d $corpus ]] || [[ -z $(ls -A "$corpus" 2>/dev/null) ]]; then
  echo "making the corpus in $corpus"
  "$here/make_corpus.py" "$corpus" "$count" || { echo "corpus generation failed" >&2; exit 1; }
fi
files=$(find "$corpus" -type f | wc -l)
echo "corpus: $corpus, $files files"
echo "all runs are warm-cache (nothing is dropped from the page cache); each tool runs once untimed first"
echo "timing: best wall clock of $runs run(s), with the user+sys CPU of that run"
echo

# One field template per file; mediainfo reads the whole folder in one process.
mi_template=$'General;%Title%\t%Performer%\t%Album%\t%Track/Position%\t%Recorded_Date%\t%Duration%\t%Genre%\t%OverallBitRate%\t%FileName%\t%CompleteName%\t%FileExtension%\\n'

run_tavlo() { env -u DISPLAY -u WAYLAND_DISPLAY timeout -k 5 600 "$tavlo" --scan "$1" </dev/null; }
run_taglib() { "$taglib_scan" "$1"; }
run_mediainfo() { mediainfo "$@" --Inform="$mi_template" "$corpus"; }

declare -A wall cpu lines

# time_tool NAME COMMAND...: one untimed warm-up run, then $runs timed runs.
time_tool() {
  local name=$1; shift
  local best="" best_cpu="" t
  "$@" >"$out/$name.tsv" 2>"$out/$name.err"
  for ((i = 0; i < runs; i++)); do
    local TIMEFORMAT='%3R %3U %3S'
    t=$( { time "$@" >"$out/$name.tsv" 2>"$out/$name.err"; } 2>&1 )
    local r u s
    read -r r u s <<<"$t"
    if [[ -z $best ]] || awk -v a="$r" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$r
      best_cpu=$(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.3f", u + s }')
    fi
  done
  wall[$name]=$best
  cpu[$name]=$best_cpu
  lines[$name]=$(grep -c . "$out/$name.tsv")
}

# Does this build have the scan mode? Ask it about one file, without a display.
tavlo_ok=0
if [[ ! -x $tavlo ]]; then
  echo "tavlo: $tavlo not found: build the player first; timing the peers only"
else
  probe=$(mktemp -d)
  cp "$(find "$corpus" -type f | sort | head -1)" "$probe/"
  got=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout -k 2 20 "$tavlo" --scan "$probe" </dev/null 2>"$out/tavlo-probe.err")
  rc=$?
  rm -rf "$probe"
  if [[ $rc -eq 0 ]] && [[ $(grep -c . <<<"$got") -eq 1 ]]; then
    tavlo_ok=1
  else
    echo "tavlo: $tavlo does not support --scan yet: for a folder of one file, with no display, it exited $rc" \
         "and printed $(grep -c . <<<"$got") lines; timing the peers only"
    [[ -s $out/tavlo-probe.err ]] && echo "  its first error line: $(head -1 "$out/tavlo-probe.err")"
  fi
fi

have_taglib=0
if [[ -x $taglib_scan ]]; then
  have_taglib=1
else
  echo "TagLib: $taglib_scan not found: build it with 'cmake --build $build --target taglib_scan'"
fi
have_mi=0
if command -v mediainfo >/dev/null; then
  have_mi=1
else
  echo "mediainfo: not installed"
fi

((tavlo_ok)) && time_tool tavlo run_tavlo "$corpus"
((have_taglib)) && time_tool taglib run_taglib "$corpus"
if ((have_mi)); then
  # Parse speed 0 reads less of each file; it is only used when it prints
  # exactly what the default speed prints for this corpus.
  run_mediainfo >"$out/mediainfo-default.tsv" 2>/dev/null
  run_mediainfo --ParseSpeed=0 >"$out/mediainfo-fast.tsv" 2>/dev/null
  if cmp -s "$out/mediainfo-default.tsv" "$out/mediainfo-fast.tsv"; then
    mi_note="--ParseSpeed=0 (same output as the default)"
    time_tool mediainfo run_mediainfo --ParseSpeed=0
  else
    mi_note="default parse speed (--ParseSpeed=0 printed different fields)"
    time_tool mediainfo run_mediainfo
  fi
fi

rate() { awk -v n="$files" -v w="$1" 'BEGIN { printf "%.0f", (w > 0 ? n / w : 0) }'; }
printf '%-10s %7s %11s %13s %9s\n' tool lines "wall (s)" "user+sys (s)" files/s
for name in tavlo taglib mediainfo; do
  [[ -n ${wall[$name]:-} ]] || continue
  printf '%-10s %7s %11s %13s %9s\n' "$name" "${lines[$name]}" "${wall[$name]}" "${cpu[$name]}" "$(rate "${wall[$name]}")"
done
[[ -n ${wall[mediainfo]:-} ]] && echo "mediainfo: one process over the folder, --Inform field template, $mi_note"

status=0
for name in "${!lines[@]}"; do
  if [[ ${lines[$name]} -ne $files ]]; then
    echo "WARNING: $name printed ${lines[$name]} lines for $files files (output in $out/$name.tsv)"
    status=1
  fi
done
ratio() { awk -v a="${wall[$2]}" -v b="${wall[$1]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
if [[ -n ${wall[tavlo]:-} ]]; then
  [[ -n ${wall[taglib]:-} ]] && echo "speed ratio tavlo/TagLib:    $(ratio tavlo taglib)  (goal: above 1)"
  [[ -n ${wall[mediainfo]:-} ]] && echo "speed ratio tavlo/mediainfo: $(ratio tavlo mediainfo)"
else
  echo "no tavlo figures: no ratios"
  [[ -n ${wall[taglib]:-} && -n ${wall[mediainfo]:-} ]] &&
    echo "speed ratio TagLib/mediainfo: $(ratio taglib mediainfo)"
fi
echo "lines printed by each tool: $out/"
exit $status
