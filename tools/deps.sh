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
# When the machine's apt sources name no bookworm archive, it says what to do
# and stops: it never adds an archive of its own choosing.
#
#   tools/deps.sh              install what is missing
#   tools/deps.sh --archive    print the archive of the machine's bookworm
#                              suite (QM_APT_ETC: apt's folder, /etc/apt), or
#                              say why there is none and exit 1
set -euo pipefail

apt_etc=${QM_APT_ETC:-/etc/apt}

# The archive (URI) of the machine's own bookworm suite, from apt's sources:
# the deb822 .sources files, then the one-line .list files; not the
# security archive. Prints nothing when no source names bookworm.
bookworm_archive() {
  local sources=() lists=()
  for f in "$apt_etc"/sources.list.d/*.sources; do [ -f "$f" ] && sources+=("$f"); done
  for f in "$apt_etc"/sources.list "$apt_etc"/sources.list.d/*.list; do [ -f "$f" ] && lists+=("$f"); done
  local archive=""
  if [ ${#sources[@]} -gt 0 ]; then
    archive=$(awk 'BEGIN { RS = "" }
      /(^|\n)Suites:[^\n]*[ \t]bookworm([ \t\n]|$)/ && !/security/ {
        if (match($0, /(^|\n)URIs:[ \t]*[^ \t\n]+/)) {
          uri = substr($0, RSTART, RLENGTH); sub(/^\n?URIs:[ \t]*/, "", uri); print uri; exit
        }
      }' "${sources[@]}")
  fi
  if [ -z "$archive" ] && [ ${#lists[@]} -gt 0 ]; then
    archive=$(awk '$1 == "deb" {
        f = 2; if ($2 ~ /^\[/) { while (f <= NF && $f !~ /\]$/) f++; f++ }
        if ($(f + 1) == "bookworm" && $f !~ /security/) { print $f; exit }
      }' "${lists[@]}")
  fi
  printf '%s' "$archive"
}

no_archive_advice() {
  echo "deps: the apt sources in $apt_etc name no Debian 12 (bookworm) archive, so there is none to take" \
       "bookworm-backports from. Add the bookworm-backports suite of the archive you use to apt's sources" \
       "(or install qemu-user 10 or later by hand), then run tools/deps.sh again." >&2
}

if [ "${1:-}" = "--archive" ]; then
  archive=$(bookworm_archive)
  if [ -z "$archive" ]; then
    no_archive_advice
    exit 1
  fi
  echo "$archive"
  exit 0
fi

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
  list="$apt_etc"/sources.list.d/qm-bookworm-backports.list
  if ! grep -rqs 'bookworm-backports' "$apt_etc"/sources.list "$apt_etc"/sources.list.d/; then
    # The archive the machine's own bookworm suite comes from, and no other.
    mirror=$(bookworm_archive)
    if [ -z "$mirror" ]; then
      no_archive_advice
      exit 1
    fi
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm-backports main" |
      $SUDO tee "$list" >/dev/null
  fi
  echo "Installing: qemu-user from bookworm-backports (Wine's 32-bit side under emulation)"
  apt_update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends -t bookworm-backports qemu-user
fi
