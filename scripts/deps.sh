#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when absent.
# Idempotent: asks apt only when something is missing. Works as root and through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libqt6opengl6-dev qt6-image-formats-plugins libgl-dev libglu1-mesa-dev
  libmatio-dev libqhull-dev libtiff-dev libjpeg62-turbo-dev zlib1g-dev
  fonts-liberation2
  libgtest-dev libgmock-dev libbenchmark-dev
  libembree-dev
  xvfb xauth libgl1-mesa-dri openbox x11-utils libxcb1-dev libxtst-dev
  octave liboctave-dev
  fuse3 bindfs exfat-fuse exfatprogs ntfs-3g
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
