# Sourced by run.sh and test.sh: installs the Debian packages ZENTORA needs
# when any is missing, quietly.
ZENTORA_PACKAGES=(
  g++ cmake make pkg-config
  libsdl1.2-dev libsdl-image1.2-dev
  libgtest-dev googletest
  python3 python3-pil
  xfonts-mplus pcf2bdf
  xvfb xauth xdotool x11-utils imagemagick
  valgrind clang libclang-rt-14-dev
  g++-arm-linux-gnueabi qemu-user
)

install_packages() {
  local missing=()
  for p in "${ZENTORA_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local SUDO=
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  echo "== installing: ${missing[*]}"
  $SUDO apt-get update -qq > /dev/null
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" > /tmp/zentora-apt.log 2>&1 \
    || { tail -20 /tmp/zentora-apt.log; return 1; }
}
