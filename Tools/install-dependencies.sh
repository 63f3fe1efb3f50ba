#!/usr/bin/env bash
# Installs every Debian package the player, its tests and its benchmarks need.
# Idempotent: when everything is present it does not touch apt at all.
# Works as root without sudo; as another user it uses sudo when available.
set -euo pipefail

PACKAGES=(
  # build; the shader language's scanner and parser are generated at build time
  cmake ninja-build ccache g++ pkg-config flex bison
  # the linker of every build (see cmake/VezodFlags.cmake)
  lld
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  libmimalloc-dev libjemalloc-dev
  # oracles for tests and anchors for benchmarks
  libglm-dev libeigen3-dev libxxhash-dev libtbb-dev libboost-dev
  # anchor of the vertex welding benchmark
  libmeshoptimizer-dev
  # managed runtime; its debug symbols and gdb for the check of the runtime
  # calls' thread states (Tools/check-thread-states.py)
  libmono-2.0-dev mono-mcs mono-devel libmonosgen-2.0-1-dbg gdb
  # windows, GL and off-screen rendering
  libsdl2-dev libgl-dev libglew-dev libosmesa6-dev libegl-dev libgles-dev libglu1-mesa-dev
  libgl1-mesa-dri xvfb xauth
  # driving and inspecting the windowed player under Xvfb (tests and demonstrations)
  xdotool x11-apps
  # the cursor shown (XFixes), several monitors of one X server (Xorg with the
  # dummy driver) and another program's clipboard (xclip)
  libxfixes-dev xserver-xorg-core xserver-xorg-video-dummy xclip
  # images, fonts, compression
  libpng-dev libjpeg62-turbo-dev libfreetype-dev liblz4-dev lzma-dev liblzma-dev
  # the built-in default font (Liberation Sans) and the text tests' fixtures (DejaVu)
  fonts-liberation2 fonts-dejavu-core
  # containers, networking, media, physics, navigation, textures
  libsparsehash-dev libstb-dev libplist-dev uuid-dev zlib1g-dev libcurl4-openssl-dev libc-ares-dev libwebsockets-dev libssl-dev
  libtheora-dev libvorbis-dev libogg-dev libbox2d-dev libbullet-dev librecast-dev libsquish-dev
  # oracle of the sound layer's WAV and ADPCM decoding (and writer of its test files)
  libsndfile1-dev
  # the sound layer's tracker modules (IT, XM, S3M, MOD)
  libopenmpt-dev
  # oracles for the compressor tests
  lz4 xz-utils python3
  # the light probes' cells: Delaunay tetrahedra of the data builder's probe
  # assets, and the oracle of the probe tests (Qhull)
  libqhull-dev
  # oracle of the GLSL reflection tests (glslangValidator)
  glslang-tools
  # encoder and oracle of the ASTC decoder's tests and benchmarks (astcenc)
  libastcenc-dev
  # loose reference of the high-quality image resize (convert -filter ... -resize),
  # and oracle of the PNG and JPEG codecs' tests
  imagemagick
  # checker of the PNG files the texture code writes
  pngcheck
  # the loopback HTTP server of the download and web request tests, and the
  # command-line transfer the download benchmark is measured against
  libmicrohttpd-dev curl
  # fuzz targets (libFuzzer)
  clang libclang-rt-14-dev
  # profiling the benchmarks (perf record -e cpu-clock)
  linux-perf
  # every core loaded while the suite repeats (Tools/run-tests-under-load.sh);
  # the test command's phase times (GNU time)
  stress-ng time
  # the game-service layer's JSON replies (External/GameKit)
  libjsoncpp-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-dependencies: all ${#PACKAGES[@]} packages present"
  exit 0
fi

echo "install-dependencies: ${#missing[@]} of the ${#PACKAGES[@]} Debian packages the player, its tests and tools" \
  "need are missing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 && SUDO="sudo" || {
    echo "install-dependencies: installing them needs root (apt-get writes the system's folders and package" \
      "database), and sudo is not installed: run this as root, or install them yourself with apt-get" >&2
    exit 1
  }
  echo "install-dependencies: apt-get installs system packages, which needs root: sudo may ask for your password"
fi
echo "install-dependencies: installing them with apt-get (on a fresh machine this downloads and unpacks for some minutes)"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q "${PACKAGES[@]}"
