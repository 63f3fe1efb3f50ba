#!/usr/bin/env bash
# Builds the player and the bundled demo game and boots the demo with the real
# player: in a window when a display is present, otherwise rendering off
# screen (SDL's offscreen video driver on Mesa), where the demo writes a
# screenshot of its camera into its data folder (the player's current folder)
# once the demo's screen shows its movie.
# Headless, the demo's script quits it once its checks are done; in a window
# it plays on until the window is closed or Esc is pressed. Ctrl-C or SIGTERM
# quit at any time.
# Beside the demo it starts the legacy networking's master server
# (vezod-master-server, on 127.0.0.1) and a second headless player: the demo
# registers its networked cube's server there, the second player finds it in
# the host list, joins and mirrors the cube, and a remote call paints it on
# both. The second player's screenshot goes beside the demo's; its network
# lines are printed at the end.
# And a web server (Python's http.server on 127.0.0.1, serving
# Tools/DemoGame/WebFiles) that the demo downloads a text and a picture from,
# and the loopback services of its online parts (a collector of session events
# and a game service), whose received blocks are printed at the end.
# The demo's message transport gets two peers of its own, the second player
# over UDP and vezod-websocket-peer over WebSockets; their lines are printed
# at the end too.
# The player's whole log goes to build/player.log; the terminal shows it as it
# grows, with the GL driver's extension list (one line of thousands of
# characters) shortened to its count.
# Extra arguments go to the demo's player.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Tools/install-dependencies.sh
# The compiler cache the test command and CI share (in the user's cache folder).
source Tools/compiler-cache.sh
export MONO_DEBUG="${MONO_DEBUG:-no-gdb-backtrace}"
targets=(demo-game vezod-master-server vezod-websocket-peer)
# Said before a build, which a first run spends minutes on (grep reads all of
# ninja's dry run, so that it does not end early under pipefail).
if [ ! -f build/build.ninja ] || ! ninja -C build -n "${targets[@]}" 2>/dev/null | grep "^ninja: no work to do" >/dev/null; then
  # Measured with an empty compiler cache: 12 processor-minutes of compiling.
  echo "run-player: building the player and the demo game into build/. A first build compiles the whole engine," \
    "about 12 processor-minutes: some 3 minutes on 4 processors, 6 on 2, less with a warm compiler cache" \
    "($CCACHE_DIR). Later builds compile only what changed; with nothing to build the demo starts in seconds."
fi
cmake -G Ninja -S . -B build >/dev/null
ninja -C build "${targets[@]}"
screenshot=
second_screenshot=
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
  echo "run-player: no display (DISPLAY and WAYLAND_DISPLAY are unset): the demo renders off screen, takes its" \
    "pictures and quits once its checks are done; its sound goes to $SDL_DISKAUDIOFILE through SDL's disk driver" \
    "(which says so). Under a display, or xvfb-run -a, it opens a window and plays until it is closed or Esc is pressed."
else
  echo "run-player: the demo opens a window and plays on until the window is closed or Esc is pressed; the" \
    "high-score board it shows first takes the keys and the mouse until its red close button is clicked."
fi
# The master server, on an ephemeral port it prints; it stops with this script.
master_log=build/master-server.log
build/Tools/NetServers/vezod-master-server > "$master_log" 2>&1 &
master=$!
master_address=
for _ in $(seq 1 500); do
  master_address=$(sed -n 's/^vezod-master-server: listening on \(127\.0\.0\.1:[0-9]*\)$/\1/p' "$master_log")
  [ -n "$master_address" ] && break
  kill -0 "$master" 2>/dev/null || break
  sleep 0.01
done
if [ -z "$master_address" ]; then
  cat "$master_log"
  echo "run-player: the master server did not start"
  exit 1
fi
export VEZOD_DEMO_MASTER_SERVER="$master_address"
# The web server, on an ephemeral port it prints; only the demo's player is
# told of it (the second player downloads nothing).
web_log=build/web-server.log
python3 -u -m http.server 0 --bind 127.0.0.1 --directory Tools/DemoGame/WebFiles > "$web_log" 2>&1 &
web=$!
trap 'kill -TERM "$master" "$web" 2>/dev/null' EXIT
web_address=
for _ in $(seq 1 500); do
  web_address=$(sed -n 's/^Serving HTTP on 127\.0\.0\.1 port \([0-9]*\) .*$/127.0.0.1:\1/p' "$web_log")
  [ -n "$web_address" ] && break
  kill -0 "$web" 2>/dev/null || break
  sleep 0.01
done
if [ -z "$web_address" ]; then
  cat "$web_log"
  echo "run-player: the web server did not start"
  exit 1
fi
# The loopback services of the online parts (Tools/LoopbackServices, on an
# ephemeral port of 127.0.0.1 it prints): the collector that the demo's cloud
# service posts its session events to, and the game service that Game Center
# talks to. They read standard input until it closes, so they run as a
# co-process whose input this script holds: they stop when it ends.
services_log=build/loopback-services.log
coproc LOOPBACK_SERVICES { exec python3 -u Tools/LoopbackServices/loopback-services.py > "$services_log" 2>&1; }
services=$LOOPBACK_SERVICES_PID
trap 'kill -TERM "$master" "$web" "$services" 2>/dev/null' EXIT
services_url=
for _ in $(seq 1 500); do
  services_url=$(sed -n 's/^listening \(http:\/\/127\.0\.0\.1:[0-9]*\)$/\1/p' "$services_log" 2>/dev/null)
  [ -n "$services_url" ] && break
  kill -0 "$services" 2>/dev/null || break
  sleep 0.01
done
if [ -z "$services_url" ]; then
  cat "$services_log"
  echo "run-player: the loopback services did not start"
  exit 1
fi
# The message transport's peers: the demo opens its UDP and WebSocket hosts
# on two free ports of 127.0.0.1 named here and ticks to whoever connects;
# the second player connects to the UDP one and vezod-websocket-peer (our
# RFC 6455 client) to the WebSocket one, and both echo three ticks. The peer
# tries again until the demo's host is open and ends once it has echoed.
read -r transport_udp_port transport_ws_port < <(python3 -c '
import socket
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); udp.bind(("127.0.0.1", 0))
tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM); tcp.bind(("127.0.0.1", 0))
print(udp.getsockname()[1], tcp.getsockname()[1])')
export VEZOD_DEMO_TRANSPORT_UDP_PORT="$transport_udp_port" VEZOD_DEMO_TRANSPORT_WS_PORT="$transport_ws_port"
websocket_peer_log=build/websocket-peer.log
build/Tools/TransportPeer/vezod-websocket-peer "$transport_ws_port" > "$websocket_peer_log" 2>&1 &
websocket_peer=$!
# The second player: always headless, with its own screenshot, preferences
# and log; its sound goes nowhere, and its window is small (nobody watches it,
# and a software rasteriser draws a small one sooner).
second_log=build/second-player.log
second_screenshot=build/VezodDemo.app/Contents/Resources/Data/second-player-screenshot.png
rm -f "$second_screenshot"
mkdir -p build/second-player-config
VEZOD_DEMO_NET_ROLE=client SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$PWD/build/second-player-config" \
  VEZOD_DEMO_SCREENSHOT=second-player-screenshot.png build/VezodDemo.app/Contents/MacOS/vezod-player \
  -screen-width 320 -screen-height 240 -logfile > "$second_log" 2>&1 &
second=$!
# "-logfile" without a value keeps the log on standard output.
# The demo's player writes its log into a file of its own, which the terminal
# follows (a "-logfile" among the extra arguments comes first and wins).
# Ctrl-C and SIGTERM to this script reach the player too (a background
# command of a script ignores Ctrl-C by itself).
player_log="$PWD/build/player.log"
: > "$player_log"
VEZOD_DEMO_WEB_SERVER="$web_address" VEZOD_DEMO_ONLINE_SERVICES="$services_url" VEZOD_GAME_SERVICE_URL="$services_url" \
  build/VezodDemo.app/Contents/MacOS/vezod-player "$@" -logfile "$player_log" &
player=$!
# The log as it grows, until the player has ended; the GL report's extension
# list, a single line of some 8,000 characters, is counted instead of shown.
tail -n +1 -s 0.2 -f --pid="$player" "$player_log" 2>/dev/null |
  awk -v logfile="$player_log" '/^    Extensions: / { print "    Extensions: " NF - 1 " names (the whole list is in " logfile ")"; fflush(); next }
                            { print; fflush() }' &
follower=$!
trap 'kill -INT "$player" "$second" 2>/dev/null' INT
trap 'kill -TERM "$player" "$second" 2>/dev/null' TERM
status=0
while kill -0 "$player" 2>/dev/null; do
  wait "$player" && status=0 || status=$?
done
# The follower shows the last lines and ends a moment after the player.
wait "$follower" 2>/dev/null || true
# The second player ends by itself once its cube is painted, or gives up a
# minute after it started without a host.
second_status=0
while kill -0 "$second" 2>/dev/null; do
  wait "$second" && second_status=0 || second_status=$?
done
echo "run-player: the master server's host list:"
sed -n 's/^vezod-master-server: /  /p' "$master_log" | grep -v "^  listening on" || true
echo "run-player: the web server's requests:"
grep -E '"GET ' "$web_log" | sed 's/^/  /' || true
echo "run-player: the collector's blocks (from the loopback services at $services_url):"
python3 - "$services_url" <<'PY' || true
import json, sys, urllib.request
for block in json.load(urllib.request.urlopen(sys.argv[1] + "/received", timeout=10)):
    print("  status %s, block id checked %s: %s" % (block["status"], block["id_ok"], block["body"]))
PY
echo "run-player: the second player (exit $second_status, its whole log in $PWD/$second_log):"
grep -E "^Demo: .*(networked cube|host list|master server)" "$second_log" | sed 's/^/  /' || true
# The transport's peers: the second player's echoes over UDP, and the
# WebSocket peer's (which is done once the demo has quit, at the latest).
grep -E "^Demo: .*(transport|the second player)" "$second_log" | sed 's/^/  /' || true
for _ in $(seq 1 50); do
  kill -0 "$websocket_peer" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$websocket_peer" 2>/dev/null || true
websocket_peer_status=0
wait "$websocket_peer" || websocket_peer_status=$?
echo "run-player: the WebSocket peer (exit $websocket_peer_status, its log in $PWD/$websocket_peer_log):"
sed 's/^/  /' "$websocket_peer_log"
if [ -n "$screenshot" ] && [ -f "$screenshot" ]; then
  echo "run-player: the demo's camera once its screen shows the movie: $PWD/$screenshot"
  for picture in "${screenshot%.png}"-*.png; do
    [ -f "$picture" ] && echo "run-player: and a picture of its own after it: $PWD/$picture"
  done
fi
if [ -f "$second_screenshot" ]; then
  echo "run-player: the second player's: $PWD/$second_screenshot"
fi
echo "run-player: the demo's whole log (exit $status): $player_log"
exit "$status"
