# Shared by ./test and ./run: packages, the virtual display and Wine's server.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WINE_BUILD="${BROVEX_WINDOWS_BUILD:-$ROOT/build/windows}"
export WINEPREFIX="$WINE_BUILD/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export PATH="/usr/lib/wine:$PATH"

BROVEX_PACKAGES=(cmake ninja-build g++ googletest g++-mingw-w64-x86-64-posix wine64 xvfb
  x11-utils xdotool imagemagick fonts-wine socat lrzsz ccache clang libclang-rt-14-dev nsis
  dpkg-dev lintian)

# Installs what is missing, non-interactively; nothing when all is there.
ensure_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq >/dev/null
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

STARTED_XVFB_PID=""
# Starts Xvfb on a free display when there is none.
ensure_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  local fifo
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  STARTED_XVFB_PID=$!
  local number
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  [ -n "$number" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$number"
}

stop_display() {
  # Wine's server goes first, while its display still exists.
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$STARTED_XVFB_PID" ]; then
    kill "$STARTED_XVFB_PID" 2>/dev/null || true
    wait "$STARTED_XVFB_PID" 2>/dev/null || true
    STARTED_XVFB_PID=""
  fi
}

launcher_args() {
  command -v ccache >/dev/null && echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
}

# configure_and_build PRESET: configures once, then builds.
configure_and_build() {
  local preset=$1
  if [ ! -f "$ROOT/build/$preset/build.ninja" ]; then
    (cd "$ROOT" && cmake --preset "$preset" $(launcher_args) >/dev/null) || return 1
  fi
  (cd "$ROOT" && cmake --build --preset "$preset")
}
