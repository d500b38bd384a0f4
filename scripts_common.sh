# Shared by run.sh and test.sh: installs the Debian packages the kit needs and builds it.
# Sourced, not run.

KIT_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
KIT_TOOLS=(relayserver relayclient randtest logcompare textxor)

KIT_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libboost-dev
  clang libclang-rt-14-dev
  fonts-dejavu-core fonts-liberation2 fonts-freefont-ttf
  help2man dpkg-dev lintian desktop-file-utils systemd
  xvfb
  liburing-dev zlib1g-dev libdeflate-dev libssl-dev
)

kit_as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

kit_install_packages() {
  local missing=() pkg
  for pkg in "${KIT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  kit_as_root apt-get update -q
  kit_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
}

# kit_build DIR [cmake options...]: configure and build everything into DIR.
# KIT_BUILD_TARGET, when set, builds only that target.
kit_build() {
  local dir="$1"
  shift
  cmake -S "$KIT_ROOT" -B "$KIT_ROOT/$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$KIT_ROOT/$dir" --parallel "$(nproc)" ${KIT_BUILD_TARGET:+--target "$KIT_BUILD_TARGET"}
}
