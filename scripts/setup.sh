#!/usr/bin/env bash
# Installs the Debian packages the project needs when any is missing.
# Non-interactive and idempotent; quick when everything is already there.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  cmake ninja-build g++ clang libclang-rt-14-dev ccache pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # libraries
  libsdl2-dev libepoxy-dev libopenal-dev libsndfile1-dev libtinyxml-dev
  libstb-dev libgtk-3-dev libunarr-dev libvorbis-dev libogg-dev libasound2-dev libx11-dev
  # the peer engine the benchmarks compare with
  libirrlicht-dev
  # model import (assimp); JSON for the importer's look at glTF files and the import tests' own glTF reader
  libassimp-dev nlohmann-json3-dev
  # fonts rasterised into the demo data
  fonts-dejavu-core
  # headless rendering, X for window embedding and dialogs
  libgl1-mesa-dri libegl-mesa0 libegl1 libglx-mesa0 xvfb xauth
  # archive interop tools used by tests
  libarchive-tools unrar-free
  # sends keys to the saver's window in the end-to-end tests
  xdotool
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
