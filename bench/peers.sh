#!/usr/bin/env bash
# bench/peers.sh: the classical peers (scikit-learn) on the training
# table's splits, written by training_table --write; see bench/peers.py.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. scripts/lib.sh
mirk_require "${MIRK_BASE_PACKAGES[@]}" libbenchmark-dev libeigen3-dev python3-sklearn

cmake -S . -B build/bench -G Ninja "${MIRK_LAUNCHER[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DMIRK_TESTS=OFF -DMIRK_BENCH=ON >/dev/null
cmake --build build/bench -j "$(mirk_jobs)" --target training_table
splits=$(mktemp -d)
trap 'rm -rf "$splits"' EXIT
build/bench/bench/training_table --write "$splits"
# Debian's interpreter, which has scikit-learn; the first python3 on PATH
# may be another.
/usr/bin/python3 bench/peers.py "$splits"
