# Shared by the scripts: installs what a fresh Debian machine lacks.
# Usage: mirk_require PACKAGE... (checked with dpkg; installed as root).

mirk_require() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    return 1
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "${MIRK_APT_UPDATED:-}" ]; then
    apt-get update -qq
    MIRK_APT_UPDATED=1
  fi
  apt-get install -y -qq "${missing[@]}" >/dev/null
}

# libcli11-dev: the argument parser of the mirk command (header-only).
MIRK_BASE_PACKAGES=(cmake ninja-build ccache g++ clang libclang-rt-dev libgtest-dev libcli11-dev)

# Every build goes through ccache. Paths below the checkout are hashed
# relative to it, so clones and worktrees of the repository share one cache;
# the compiled code is the same as without it.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export CCACHE_NOHASHDIR=true
MIRK_LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# Sanitizer reports must never look like an expected failure exit code.
export ASAN_OPTIONS="exitcode=86:abort_on_error=0:detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:exitcode=86:print_stacktrace=1:${UBSAN_OPTIONS:-}"

mirk_jobs() { nproc 2>/dev/null || echo 2; }

# onnxruntime-node in Node.js, for the tests and benchmarks of the ONNX
# export: installed into build/onnxruntime (MIRK_ONNXRUNTIME_DIR of the
# build) unless that version is there. --ignore-scripts: its install script
# fetches optional files from a host outside the package registry; the
# package itself ships the Linux x64 runtime.
MIRK_ONNXRUNTIME_VERSION=1.31.1
mirk_require_onnxruntime() {
  local dir=$1
  command -v npm >/dev/null 2>&1 || mirk_require nodejs npm
  if grep -qs "\"version\": \"$MIRK_ONNXRUNTIME_VERSION\"" "$dir/node_modules/onnxruntime-node/package.json"; then
    return 0
  fi
  echo "installing onnxruntime-node $MIRK_ONNXRUNTIME_VERSION into $dir"
  mkdir -p "$dir"
  npm install --prefix "$dir" --ignore-scripts --no-save --no-audit --no-fund --loglevel=error \
    "onnxruntime-node@$MIRK_ONNXRUNTIME_VERSION" >/dev/null
}

# The Python package: Debian's packages it builds and runs with, and its
# build against the shared library build folder $1, installed into the
# virtual environment $2 (made with Debian's Python, which may not be the
# python3 first on PATH, and the system's site packages). The module
# compiles through ccache and warning-free.
MIRK_PYTHON_PACKAGES=(g++ ccache python3-dev python3-venv python3-pip python3-pybind11 python3-numpy python3-sklearn
                      python3-pandas python3-dask python3-distributed python3-cloudpickle python3-pytest python3-onnx)
mirk_python_install() {
  local shared=$1 venv=$2
  [ -x "$venv/bin/python" ] || /usr/bin/python3 -m venv --system-site-packages "$venv"
  CC="ccache g++" CFLAGS="-Wall -Wextra -Werror" MIRK_BUILD_DIR="$shared" \
    "$venv/bin/pip" install --quiet --no-build-isolation --no-deps ./python
}
