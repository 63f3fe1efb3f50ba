#!/usr/bin/env bash
# Builds the player and the bundled demo game and boots the demo with the real
# player: in a window when a display is present, in batch mode otherwise.
# The demo's script quits it after a few frames; Ctrl-C or SIGTERM quit
# earlier, and so does closing the window.
# Extra arguments go to the player.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Tools/install-dependencies.sh
export CCACHE_DIR="${CCACHE_DIR:-$PWD/.ccache}" CCACHE_NOHASHDIR=true CCACHE_BASEDIR="$PWD"
export MONO_DEBUG="${MONO_DEBUG:-no-gdb-backtrace}"
cmake -G Ninja -S . -B build >/dev/null
ninja -C build demo-game
mode=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  mode=(-batchmode)
  # Headless: the sound goes to a file below the build folder (raw 32-bit float
  # frames) through SDL's disk driver, unless a driver is chosen already.
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-disk}"
  export SDL_DISKAUDIOFILE="${SDL_DISKAUDIOFILE:-$PWD/build/demo-audio.raw}"
fi
# "-logfile" without a value keeps the log on standard output.
exec build/VezodDemo.app/Contents/MacOS/vezod-player "${mode[@]}" "$@" -logfile
