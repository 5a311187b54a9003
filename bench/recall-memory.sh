#!/usr/bin/env bash
# bench/recall-memory.sh [SMALL_MB LARGE_MB]: peak memory of `mirk recall`
# on a generated data set of about SMALL_MB (default 10) and LARGE_MB
# (default 200) megabytes, read from a file and from a pipe, through the
# example network. Recall holds one stretch of rows at a time, so the peak
# resident set (from /usr/bin/time -v) must not grow with the file: the
# script fails when the large file's peak exceeds the small one's by more
# than 2 MB. Builds through scripts/run (Release).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
mirk_require time mawk

small=${1:-10}
large=${2:-200}
work="$root/build/run/bench"
mkdir -p "$work"
network="$root/examples/fan.mirk"

"$root/scripts/run" >/dev/null
mirk="$root/build/run/mirk"

# A data set file of about MB megabytes: two inputs and one expected
# output per row (about 40 bytes), from a fixed pseudo-random sequence.
generate() {
  local mb=$1 file=$2
  mawk -v rows=$((mb * 1000000 / 40)) 'BEGIN {
    seed = 4711
    print "[FormatVersion = 1.0]"; print ""; print "[DataSet]"
    print "[Rows = " rows "]"; print "[Inputs = 2]"; print "[ExpectedOutputs = 1]"; print ""; print "[Data]"
    for (r = 0; r < rows; r++) {
      seed = (seed * 16807) % 2147483647; a = seed / 2147483647
      seed = (seed * 16807) % 2147483647; b = seed / 2147483647
      printf "%.12f %.12f   %.6f\n", a, b, (a + b) / 2
    }
    print "[~Data]"; print ""; print "[~DataSet]"
  }' >"$file"
}

# peak NAME COMMAND...: runs the command once; prints wall time and peak RSS
# and leaves the peak (KB) in $rss.
peak() {
  local name=$1; shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -v -o "$work/time.txt" "$@" 2>"$work/recall.err"
  end=$(date +%s%N)
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  printf '%-28s %8.2f s %8d KB   %s\n' "$name" "$(echo "$((end - start))" | mawk '{ print $1 / 1e9 }')" "$rss" \
    "$(tail -n 1 "$work/recall.err")"
}

declare -A peaks
for mb in "$small" "$large"; do
  data="$work/recall-${mb}mb.data"
  [ -s "$data" ] || generate "$mb" "$data"
  echo "$(du -h "$data" | cut -f1) data set, $(sed -n 's/^\[Rows = \(.*\)\]$/\1/p' "$data" | head -n 1) rows"
  peak "file -> /dev/null" "$mirk" recall "$network" "$data" -o /dev/null
  peaks[$mb-file]=$rss
  peak "pipe -> pipe" sh -c "cat '$data' | '$mirk' recall '$network' - | cat >/dev/null"
  peaks[$mb-pipe]=$rss
done

status=0
for source in file pipe; do
  grow=$((peaks[$large-$source] - peaks[$small-$source]))
  echo "$source: peak ${peaks[$small-$source]} KB at $small MB, ${peaks[$large-$source]} KB at $large MB (${grow} KB more)"
  [ "$grow" -le 2048 ] || { echo "peak memory grows with the data set" >&2; status=1; }
done
exit $status
