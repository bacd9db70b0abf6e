#!/bin/sh
# Runs a command where this machine's kernel cannot execute i386 programs,
# so that Wine's 32-bit side runs all the same: emulated by qemu-user,
# registered for i386 ELF programs in a binfmt_misc of the command's own.
#
#   i386-namespace.sh CMD [ARG...]
#   i386-namespace.sh --emulator     prints the emulator it would use
#
# The command and everything it starts run in a new user and mount
# namespace (Linux 6.7 or later gives each user namespace its own
# binfmt_misc); the machine's global binfmt_misc, which other programs
# share, is not touched. Inside, QM_I386_NAMESPACE=1 is set.
#
# The emulator is $QEMU_I386, else qemu-i386 or qemu-i386-static from PATH.
# It must be qemu 10 or later: earlier versions cannot start Wine (they
# treat MAP_FIXED_NOREPLACE as a hint). Exits 125, saying why on stderr,
# when no such emulator is found or the namespace cannot be made.
set -eu

if [ $# -lt 1 ]; then
  echo "usage: $0 CMD [ARG...] | --emulator" >&2
  exit 2
fi

emulator=${QEMU_I386:-}
if [ -z "$emulator" ]; then
  for name in qemu-i386 qemu-i386-static; do
    if emulator=$(command -v "$name"); then break; fi
    emulator=
  done
fi
if [ -z "$emulator" ] || [ ! -x "$emulator" ]; then
  echo "no qemu-i386 (qemu-user 10 or later) is installed" >&2
  exit 125
fi
version=$("$emulator" --version 2>/dev/null | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p' | head -n 1)
if [ -z "$version" ] || [ "$version" -lt 10 ]; then
  echo "$emulator is qemu ${version:-of unknown version}; Wine needs qemu-user 10 or later" >&2
  exit 125
fi

if [ "$1" = --emulator ]; then
  echo "$emulator"
  exit 0
fi

# qemu's i386 ELF magic and mask; the kernel reads the \x escapes. Flag F
# opens the emulator now, so it is found from any mount namespace later.
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
export QM_I386_RULE=":qemu-i386:M::$magic:$mask:$emulator:F"
exec unshare -Urm sh -c '
  mount -t binfmt_misc none /proc/sys/fs/binfmt_misc 2>/dev/null ||
    { echo "cannot mount a binfmt_misc of its own (Linux 6.7 or later is needed)" >&2; exit 125; }
  printf "%s" "$QM_I386_RULE" > /proc/sys/fs/binfmt_misc/register ||
    { echo "cannot register $0 for i386 programs" >&2; exit 125; }
  unset QM_I386_RULE
  export QM_I386_NAMESPACE=1
  exec "$@"' "$emulator" "$@"
