#!/usr/bin/env bash
# Installs the Debian 12 packages Framora Pro needs to build, run and test.
# Works as root and as a user with sudo; installs only what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  zlib1g-dev libpng-dev libdeflate-dev libjpeg-dev libtiff-dev
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev qt6-qpa-plugins
  qt6-image-formats-plugins
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libavdevice-dev libpipewire-0.3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libgif-dev libwebp-dev
  xvfb xauth x11-xserver-utils qt6-translations-l10n libxcb1-dev xdg-utils
  fonts-dejavu-core
)
# Only the test suite needs these: peers for comparison and a second decoder; a browser for the
# preview page, xclip to read the clipboard back, a window manager for the screenshots, and the
# AppStream and desktop-entry validators.
if [ "${1:-}" = "--test" ] || [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(giflib-tools imagemagick ffmpeg python3-pil gifsicle xdotool chromium xclip openbox appstream
             desktop-file-utils)
  # Recording through the desktop portal: a private session bus, PipeWire, the real portal with
  # a ScreenCast backend made with python3-dbusmock, and a headless sway with its portal.
  PACKAGES+=(dbus-daemon pipewire pipewire-bin wireplumber xdg-desktop-portal python3-dbusmock
    sway xdg-desktop-portal-wlr)
fi
# Making and checking the Debian package (README "Debian package"): lintian, and rsvg-convert for the
# PNG icons drawn from the SVG.
if [ "${1:-}" = "--package" ]; then
  PACKAGES+=(lintian librsvg2-bin dpkg-dev file)
fi
# The benchmarks also need the photographs ../shared/bench/make_inputs.sh pans over, a command
# timer, a profiler, and gifski (the npm package, installed into ~/.local/bin).
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(plasma-workspace-wallpapers hyperfine linux-perf nodejs time)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
install_gifski() {
  [ "${1:-}" = "--bench" ] || return 0
  command -v gifski >/dev/null 2>&1 || [ -x "$HOME/.local/bin/gifski" ] && return 0
  # Debian's nodejs comes without npm; other builds of nodejs bring their own.
  command -v npm >/dev/null 2>&1 || DEBIAN_FRONTEND=noninteractive ${SUDO:-} apt-get install -y -qq npm
  npm install -g --prefix "$HOME/.local" gifski >/dev/null
  # The package ships its binaries without linking them.
  mkdir -p "$HOME/.local/bin"
  ln -sf "$HOME/.local/lib/node_modules/gifski/bin/debian/gifski" "$HOME/.local/bin/gifski"
}
[ ${#missing[@]} -eq 0 ] && { install_gifski "${1:-}"; exit 0; }

SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_gifski "${1:-}"
