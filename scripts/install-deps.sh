#!/usr/bin/env bash
# Installs the Debian packages Zelmo needs to build, run and test.
# Idempotent and quiet when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-charts-dev libxkbcommon-dev libvulkan-dev qt6-translations-l10n libgl-dev
  postgresql-15 postgresql-contrib libpq-dev
  libpugixml-dev libexpat1-dev libzip-dev libxlsxwriter-dev libfreexl-dev
  libcurl4-openssl-dev nlohmann-json3-dev libssl-dev openssl
  libgtest-dev googletest
  python3 python3-openpyxl python3-xlsxwriter python3-odf
  python3-aiosmtpd
  clang libclang-rt-14-dev
  locales-all
  xvfb xauth x11-apps
  poppler-utils
  fonts-liberation
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
