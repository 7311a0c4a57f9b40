#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

packages=(
    # build
    cmake ninja-build pkg-config ccache g++ clang lld
    # window, input, audio device, graphics
    libsdl2-dev libgl-dev libgl1-mesa-dri
    # files, XML, saved state
    zlib1g-dev libpugixml-dev libboost-serialization1.74-dev libboost1.74-dev
    # pictures, video, sound
    libpng-dev libjpeg-dev libopenjp2-7-dev libtheora-dev libogg-dev
    libvorbis-dev libopenmpt-dev
    # 3D objects, trophy submission
    libirrlicht-dev libsfml-dev
    # tests, benchmarks, headless runs
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    xvfb xauth mesa-utils
    # content generators (build time)
    python3 python3-pil python3-numpy fonts-dejavu-core fonts-dejavu-extra
    # benchmark reference for picture loading
    libsdl2-image-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
how="as root"
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
    how="with sudo, which may ask for your password"
fi
echo "The build needs these Debian packages, which are not installed yet:"
printf '    %s\n' "${missing[@]}"
echo "Installing them with apt-get, ${how}."
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
