#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs zlib1g-dev libpng-dev
  libosmesa6-dev libglu1-mesa-dev
  libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libpolyclipping-dev assimp-utils
  libsixel-examples  # a photograph the render tests hold frames against
  ffmpeg  # the movie benchmark's and the movie tests' peer
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
