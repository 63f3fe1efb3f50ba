#!/usr/bin/env bash
# Bundles built by the data-folder builder and the archive command, opened the four
# ways by the bundle command: an asset bundle with prefabs and a manifest, and a
# streamed-scene bundle, each as a bundle file and as both web stream forms.
#   bundle-tool-test.sh VEZOD_BUILD_DATA VEZOD_ARCHIVE VEZOD_BUNDLE
set -euo pipefail
BUILD="$1"
ARCHIVE="$2"
BUNDLE="$3"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/vezod-bundle-tool-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
export XDG_CACHE_HOME="$WORK/cache"

expect() {  # expect OUTPUT LINE
  grep -qxF -- "$2" <<<"$1" || { echo "missing line: $2"; echo "$1"; exit 1; }
}

# An asset bundle: two prefabs, a dependency, a manifest of the build.
"$BUILD" --prefab 2:Hero --prefab 4:Villain --asset-bundle heroes \
  --bundle-entry assets/hero.prefab:2:2+3 --bundle-entry assets/villain.prefab:4:4+5 --bundle-main 2:2+3 \
  --bundle-dependency materials --manifest-entry heroes:materials+shaders --manifest-entry materials:shaders --check CAB-heroes >/dev/null
head -c 70000 /dev/urandom > CAB-heroes.resS
"$ARCHIVE" pack-web heroes.vezod3d --raw CAB-heroes CAB-heroes.resS >/dev/null
for form in web raw; do
  if [ "$form" = raw ]; then flags=--raw; else flags=; fi
  "$ARCHIVE" pack-web heroes.$form $flags --version 2 CAB-heroes CAB-heroes.resS >/dev/null
  OUT=$("$BUNDLE" open heroes.vezod3d heroes.$form --asset assets/hero.prefab --type GameObject --url "http://bundles.local/$form/heroes.vezod3d" 2>&1)
  for way in file memory stream cache; do
    expect "$OUT" "[$way] bundle CAB-heroes, named \"heroes\""
    expect "$OUT" "[$way] assets: assetbundlemanifest, assets/hero.prefab, assets/villain.prefab"
    expect "$OUT" "[$way] scenes: -"
    expect "$OUT" "[$way] assets/hero.prefab as GameObject: GameObject \"Hero\""
    expect "$OUT" "[$way] manifest: heroes depends on materials, shaders"
  done
  expect "$OUT" "[file] second open while open: refused"
done
# A type the asset does not have gives none.
OUT=$("$BUNDLE" open heroes.vezod3d heroes.web --asset assets/hero.prefab --type Transform 2>&1)
expect "$OUT" "[memory] assets/hero.prefab as Transform: none"

# A streamed-scene bundle: its table of contents behind preload data, and the scene.
"$BUILD" --preload-data --asset-bundle levels --scene-bundle --bundle-entry Assets/Scenes/Level1.vezod:0 \
  --check BuildPlayer-Level1.sharedAssets >/dev/null
"$BUILD" --prefab 1:Ground --bundle-path archive:/BuildPlayer-Level1/BuildPlayer-Level1 --check BuildPlayer-Level1 >/dev/null
"$ARCHIVE" pack-web level1.vezod3d --raw BuildPlayer-Level1.sharedAssets BuildPlayer-Level1 >/dev/null
"$ARCHIVE" pack-web level1.web BuildPlayer-Level1.sharedAssets BuildPlayer-Level1@1 >/dev/null
OUT=$("$BUNDLE" open level1.vezod3d level1.web --url http://bundles.local/level1.vezod3d 2>&1)
for way in file memory stream cache; do
  expect "$OUT" "[$way] bundle BuildPlayer-Level1, named \"levels\""
  expect "$OUT" "[$way] assets: -"
  expect "$OUT" "[$way] scene Level1: archive:/BuildPlayer-Level1/BuildPlayer-Level1"
done
# A bundle whose file has no bundle name: the player opens it only from the cache,
# and the command says why the other ways give none.
"$BUILD" --prefab 2:Hero --asset-bundle heroes --bundle-entry assets/hero.prefab:2:2+3 --bundle-main 2:2+3 --check plain-heroes >/dev/null
"$ARCHIVE" pack-web plain.vezod3d --raw plain-heroes >/dev/null
"$ARCHIVE" pack-web plain.web plain-heroes >/dev/null
status=0
OUT=$("$BUNDLE" open plain.vezod3d plain.web --url http://bundles.local/plain.vezod3d 2>&1) || status=$?
[ "$status" -eq 1 ] || { echo "plain names: status $status, expected 1"; echo "$OUT"; exit 1; }
expect "$OUT" "[file] no bundle: its first file is \"plain-heroes\"; the first file of a bundle file must be named \"CAB...\", \"CustomAssetBundle...\" or \"BuildPlayer-...\""
for way in memory stream; do
  expect "$OUT" "[$way] no bundle: its files are \"plain-heroes\"; the first file's name must contain \"CAB\", \"CustomAssetBundle\" or \"BuildPlayer-\" (or the second's \"BuildPlayer-\")"
done
expect "$OUT" "[cache] bundle plain-heroes, named \"heroes\""
echo "bundle tool: both bundles opened the four ways, a bundle without a bundle name says why not"
