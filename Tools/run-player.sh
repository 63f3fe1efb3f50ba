#!/usr/bin/env bash
# Builds the player and the bundled demo game and boots the demo with the real
# player: in a window when a display is present, otherwise rendering off
# screen (SDL's offscreen video driver on Mesa), where the demo writes a
# screenshot of its camera into its data folder (the player's current folder)
# once the demo's screen shows its movie.
# Headless, the demo's script quits it once its checks are done; in a window
# it plays on until the window is closed or Esc is pressed. Ctrl-C or SIGTERM
# quit at any time.
# Extra arguments go to the player.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Tools/install-dependencies.sh
# The compiler cache the test command and CI share (in the user's cache folder).
source Tools/compiler-cache.sh
export MONO_DEBUG="${MONO_DEBUG:-no-gdb-backtrace}"
cmake -G Ninja -S . -B build >/dev/null
ninja -C build demo-game
screenshot=
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # Headless: the window is an off-screen surface, and the sound goes to a file
  # below the build folder (raw 32-bit float frames) through SDL's disk
  # driver, unless drivers are chosen already.
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-disk}"
  export SDL_DISKAUDIOFILE="${SDL_DISKAUDIOFILE:-$PWD/build/demo-audio.raw}"
  # The demo's script takes the screenshot; the player's current folder is the
  # data folder, so the name is relative to it.
  export VEZOD_DEMO_SCREENSHOT=demo-screenshot.png
  screenshot=build/VezodDemo.app/Contents/Resources/Data/$VEZOD_DEMO_SCREENSHOT
  rm -f "$screenshot" "${screenshot%.png}"-*.png
fi
# "-logfile" without a value keeps the log on standard output.
# Ctrl-C and SIGTERM to this script reach the player too (a background
# command of a script ignores Ctrl-C by itself).
build/VezodDemo.app/Contents/MacOS/vezod-player "$@" -logfile &
player=$!
trap 'kill -INT "$player" 2>/dev/null' INT
trap 'kill -TERM "$player" 2>/dev/null' TERM
status=0
while kill -0 "$player" 2>/dev/null; do
  wait "$player" && status=0 || status=$?
done
if [ -n "$screenshot" ] && [ -f "$screenshot" ]; then
  echo "run-player: the demo's camera once its screen shows the movie: $PWD/$screenshot"
  for picture in "${screenshot%.png}"-*.png; do
    [ -f "$picture" ] && echo "run-player: and a picture of its own after it: $PWD/$picture"
  done
fi
exit "$status"
