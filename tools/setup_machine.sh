# Sourced by run.sh and test.sh: installs the Debian packages ZENTORA needs
# when any is missing, quietly.
#   install_packages        what building and running the program take (run.sh)
#   install_packages tests  that and the test tool chain as well (test.sh)

# Building, running, the demo console (its icons are drawn with PIL) and the
# demo programs' message windows.
ZENTORA_RUN_PACKAGES=(
  g++ cmake make pkg-config
  libsdl1.2-dev libsdl-image1.2-dev zlib1g-dev libjpeg62-turbo-dev libpng-dev
  python3 python3-pil
  x11-utils
)
# The tests, benchmarks and generators: GoogleTest, the font tools, a real X
# server, the sanitizers' and fuzzers' compiler, valgrind, and the ARM cross
# compiler with qemu.
ZENTORA_TEST_PACKAGES=(
  libgtest-dev googletest libjpeg-turbo-progs
  xfonts-mplus pcf2bdf
  xvfb xauth xdotool x11-xserver-utils imagemagick
  valgrind clang libclang-rt-14-dev
  g++-arm-linux-gnueabi qemu-user
)

# Prints the packages of the given lists that are not installed.
missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

install_packages() {
  local wanted=("${ZENTORA_RUN_PACKAGES[@]}")
  [ "${1:-}" = tests ] && wanted+=("${ZENTORA_TEST_PACKAGES[@]}")
  local missing
  mapfile -t missing < <(missing_packages "${wanted[@]}")
  [ ${#missing[@]} -eq 0 ] && return 0
  local SUDO=
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  echo "== installing: ${missing[*]}"
  $SUDO apt-get update -qq > /dev/null
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" > /tmp/zentora-apt.log 2>&1 \
    || { tail -20 /tmp/zentora-apt.log; return 1; }
}
