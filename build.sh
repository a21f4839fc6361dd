#!/usr/bin/env bash
# ./build.sh run   install what Vantor needs, build it and start it
# ./build.sh test  install what Vantor needs, build it and run every test
# ./build.sh bench install, build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build pkg-config sqlite3 libsqlite3-dev
  qt6-base-dev libgl1-mesa-dev libgtest-dev libbenchmark-dev
  libxlsxwriter-dev libzip-dev zlib1g-dev libpng-dev libexif-dev libpugixml-dev libicu-dev fonts-liberation2
  poppler-utils xvfb xauth imagemagick locales libreoffice-writer-nogui libreoffice-calc-nogui python3-openpyxl
  openbox xdotool x11-xkb-utils x11-xserver-utils xkb-data libxcb1-dev)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y "${missing[@]}"
}

# The tests run the number and date round trips under de_DE.UTF-8 as well,
# and the real-input tier's repair progress under en_GB.UTF-8 and de_DE.UTF-8.
ensure_test_locale() {
  local missing=()
  for loc in de_DE en_GB; do
    locale -a 2>/dev/null | grep -qix "${loc}\.utf-\?8" || missing+=("$loc")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  for loc in "${missing[@]}"; do
    "${sudo[@]}" sed -i "s/^# *\(${loc}\.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${loc}\.UTF-8 UTF-8" /etc/locale.gen ||
      echo "${loc}.UTF-8 UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  done
  "${sudo[@]}" locale-gen
}

configure_and_build() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B build -G Ninja -DVANTOR_BENCH="$1" "${launcher[@]}"
  cmake --build build --parallel "$(nproc)"
}

case "${1:-run}" in
  run)
    install_packages
    configure_and_build OFF
    exec build/bin/vantor "${@:2}"
    ;;
  test)
    install_packages
    ensure_test_locale
    configure_and_build OFF
    QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --parallel "$(nproc)"
    ;;
  bench)
    install_packages
    configure_and_build ON
    build/bin/vantor_bench "${@:2}"
    ;;
  *)
    echo "usage: $0 run|test|bench" >&2
    exit 2
    ;;
esac
