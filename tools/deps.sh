#!/usr/bin/env bash
# Installs, with apt, whatever the build and the tests need and this machine
# lacks. Safe to run again: it installs nothing that is already there.
#
# Where the kernel cannot execute i386 programs, Wine's 32-bit side (and so
# the i686 installer we ship) runs under qemu-user 10 or later, which Debian
# 12 has only in its bookworm-backports suite: the suite is added from the
# archive this machine already uses, and qemu-user is taken from it without
# its recommended qemu-user-binfmt (which would register the emulator for
# the whole machine; tests/wine/i386-namespace.sh registers it privately).
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev libcli11-dev
          g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32:i386 wine64
          xvfb xauth x11-utils imagemagick zlib1g-dev osslsigncode openssl
          fonts-liberation)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# apt-get update; some machines refuse the update's signature check in apt's
# sandbox user although gpgv is there: then once more as root.
apt_update() {
  $SUDO apt-get update -qq || $SUDO apt-get -o APT::Sandbox::User=root update -qq
}

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [[ " ${missing[*]} " == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  apt_update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# qemu-user 10 or later, only where i386 programs cannot be executed.
if ! /usr/lib/wine/wine --version >/dev/null 2>&1 &&
   ! sh "$(dirname "$0")/../tests/wine/i386-namespace.sh" --emulator >/dev/null 2>&1; then
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  if [ "$codename" != bookworm ]; then
    echo "deps: this machine cannot execute i386 programs and is not Debian 12: install qemu-user 10+ by hand" >&2
    exit 0
  fi
  list=/etc/apt/sources.list.d/qm-bookworm-backports.list
  if ! grep -rqs 'bookworm-backports' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    # The archive the machine's own bookworm suite comes from.
    mirror=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
             grep -v security | head -n 1)
    [ -z "$mirror" ] &&
      mirror=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
    mirror=${mirror:-http://deb.debian.org/debian}
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm-backports main" |
      $SUDO tee "$list" >/dev/null
  fi
  echo "Installing: qemu-user from bookworm-backports (Wine's 32-bit side under emulation)"
  apt_update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends -t bookworm-backports qemu-user
fi
