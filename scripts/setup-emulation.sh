#!/usr/bin/env bash
# Sets up emulated 32-bit Wine, so that the shipping i686 exe can run on
# machines that cannot execute 32-bit x86 code (as root, on Debian 12):
#   setup-emulation.sh [BUILD]        (BUILD defaults to build/)
# Everything lands in BUILD/emulation/:
#   apt/       a private apt state (sources, lists, downloaded packages)
#   sysroot/   Debian 12's wine32 8.0 and its i386 libraries, unpacked, not installed
#   qemu/      qemu-user 10.0 from bookworm-backports, unpacked
#   wine       the 32-bit loader under qemu (what build/wine-run runs when
#              VARNEL_WINE_LOADER names it), wineserver its server
#   sysroot/etc/hosts  the shipping exe's server names on loopback addresses
#   prefix/    the 32-bit Wine prefix
# The one change to the machine: binfmt_misc is mounted if it was not, and
# i386 ELF files are registered to qemu (entry "qemu-i386"), so the 32-bit
# processes Wine starts are emulated too. Undo:
#   echo -1 > /proc/sys/fs/binfmt_misc/qemu-i386   (a reboot clears it too)
# Idempotent: what exists is kept (delete BUILD/emulation to start afresh);
# the registration is checked on every run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build}")
root=$build/emulation
sysroot=$root/sysroot
apt_dir=$root/apt
shim=$sysroot/usr/lib/varnel-sigsegv-trapno.so
loader=$sysroot/usr/lib/wine/wine
# The server names the shipping exe has built in (cmake/Config.cmake).
host_of() { sed -n "s|^set($1 \"http://\([^/:\"]*\).*|\1|p" cmake/Config.cmake; }
i386_packages=(wine32 libwine libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1
  libxcomposite1 libxfixes3 libxxf86vm1 libc6-dev coreutils)

# The machine's own Debian mirror: the URI its sources give for bookworm.
mirror_uri() {
  local uri
  uri=$(awk 'BEGIN { RS = ""; FS = "\n" }
    /(^|\n)Suites:.*[ \t]bookworm([ \t]|$)/ {
      for (i = 1; i <= NF; i++) if ($i ~ /^URIs:/) { split($i, w, /[ \t]+/); print w[2]; exit } }' \
    /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n1)
  if [ -z "$uri" ]; then
    uri=$(awk '$1 == "deb" && $0 ~ /[ \t]bookworm[ \t]/ { for (i = 2; i <= NF; i++)
      if ($i !~ /^\[/ && $i !~ /\]$/) { print $i; exit } }' /etc/apt/sources.list 2>/dev/null | head -n1)
  fi
  [ -n "$uri" ] || { echo "no bookworm source in the system's apt sources" >&2; exit 1; }
  echo "${uri%/}"
}

apt_private() {
  apt-get -q -o Dir::State="$apt_dir/state" -o Dir::Cache="$apt_dir/cache" \
    -o Dir::State::status="$apt_dir/state/status" \
    -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
    -o APT::Architecture=i386 -o APT::Architectures::=i386 -o APT::Architectures::=amd64 \
    -o Debug::NoLocking=1 -o APT::Sandbox::User=root -o APT::Install-Recommends=0 "$@"
}

fetch_packages() {
  [ -f "$apt_dir/fetched" ] && return 0
  local uri keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  uri=$(mirror_uri)
  mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/qemu"
  : > "$apt_dir/state/status"
  cat > "$apt_dir/sources.list" <<EOF
deb [arch=i386 signed-by=$keyring] $uri bookworm main
deb [arch=amd64 signed-by=$keyring] $uri bookworm-backports main
EOF
  apt_private update
  apt_private install --download-only -y "${i386_packages[@]}"
  (cd "$apt_dir/qemu" && apt_private download qemu-user:amd64/bookworm-backports)
  touch "$apt_dir/fetched"
}

unpack() {
  [ -f "$root/unpacked" ] && return 0
  rm -rf "$sysroot" "$root/qemu"
  mkdir -p "$sysroot" "$root/qemu"
  local deb
  for deb in "$apt_dir"/cache/archives/*.deb; do dpkg -x "$deb" "$sysroot"; done
  for deb in "$apt_dir"/qemu/*.deb; do dpkg -x "$deb" "$root/qemu"; done
  touch "$root/unpacked"
}

# libwine's install script makes Wine's zlib1.dll from mingw's; dpkg -x runs
# no script, and without it user32 does not load.
wine_zlib() {
  local arch from to
  for arch in i686:i386 x86_64:x86_64; do
    from=$sysroot/usr/${arch%%:*}-w64-mingw32/lib/zlib1.dll
    to=$sysroot/usr/lib/i386-linux-gnu/wine/${arch##*:}-windows/zlib1.dll
    [ -f "$from" ] && [ -d "$(dirname "$to")" ] || continue
    cp "$from" "$to.new"
    printf 'Wine builtin DLL\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' |
      dd of="$to.new" bs=1 seek=64 conv=notrunc status=none
    mv "$to.new" "$to"
  done
}

# The sysroot's own library cache, so that no host 32-bit library is mixed in.
libraries() {
  echo 'include /etc/ld.so.conf.d/*.conf' > "$sysroot/etc/ld.so.conf"
  ldconfig -r "$sysroot"
}

# qemu shows emulated processes the sysroot's fonts and fontconfig files in
# place of the host's: use the host's fonts (the CJK font among them), with
# the sysroot's cache kept inside the sysroot.
fonts() {
  [ -d "$sysroot/usr/share/fonts" ] && rm -rf "$sysroot/usr/share/fonts.unused" &&
    mv "$sysroot/usr/share/fonts" "$sysroot/usr/share/fonts.unused"
  [ -d "$sysroot/etc/fonts" ] && [ ! -f "$sysroot/etc/fonts/.ours" ] &&
    rm -rf "$sysroot/etc/fonts.unused" && mv "$sysroot/etc/fonts" "$sysroot/etc/fonts.unused"
  mkdir -p "$sysroot/etc/fonts" "$sysroot/var/cache/fontconfig"
  touch "$sysroot/etc/fonts/.ours"
  cat > "$sysroot/etc/fonts/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
  <cachedir>$sysroot/var/cache/fontconfig</cachedir>
</fontconfig>
EOF
}

# qemu-user puts trapno -1 into the context of every SIGSEGV it delivers;
# 32-bit Wine then takes each access violation for an unexpected trap (an
# illegal instruction, and guard pages and write watches fail). The shim,
# preloaded into emulated processes only, sets the page-fault trap number
# before Wine's handler sees the signal.
trapno_shim() {
  [ -f "$shim" ] && [ "$shim" -nt scripts/emulation/sigsegv_trapno.c ] && return 0
  clang-14 --target=i386-linux-gnu -O2 -shared -fPIC -nostdlib -fuse-ld=bfd \
    -isystem "$sysroot/usr/include/i386-linux-gnu" -isystem "$sysroot/usr/include" \
    -o "$shim" scripts/emulation/sigsegv_trapno.c "$sysroot/lib/i386-linux-gnu/libc.so.6"
}

# For emulated processes only, those names resolve to loopback addresses of
# their own, where the shipping exe's test serves on port 80: qemu opens
# <sysroot>/etc/hosts in place of /etc/hosts (tests/e2e/launcher_harness.py,
# Emulated, has the same addresses).
private_hosts() {
  local primary fallback login
  primary=$(host_of VARNEL_PRIMARY_ROOT) fallback=$(host_of VARNEL_FALLBACK_ROOT)
  login=$(host_of VARNEL_LOGIN_URL)
  [ -n "$primary" ] && [ -n "$fallback" ] && [ -n "$login" ] ||
    { echo "no built-in server names in cmake/Config.cmake" >&2; exit 1; }
  printf '127.0.0.1 localhost\n127.0.86.1 %s %s\n127.0.86.2 %s\n' \
    "$primary" "$login" "$fallback" > "$sysroot/etc/hosts"
}

# The 32-bit loader and its wineserver under qemu, with the sysroot, the shim
# and the prefix set: "wine" and "wineserver" beside the sysroot.
loader_wrappers() {
  local name target
  for name in wine wineserver; do
    target=$loader
    [ "$name" = wineserver ] && target=$sysroot/usr/lib/wine/wineserver32
    cat > "$root/$name.new" <<EOF
#!/bin/sh
# Debian 12's 32-bit Wine under qemu-user (made by scripts/setup-emulation.sh).
export QEMU_LD_PREFIX=$sysroot
export QEMU_SET_ENV=LD_PRELOAD=$shim
export WINEARCH=win32
export WINELOADER=$loader
export WINESERVER=$sysroot/usr/lib/wine/wineserver32
export WINEPREFIX=\${WINEPREFIX:-$root/prefix}
exec $target "\$@"
EOF
    chmod +x "$root/$name.new"
    mv "$root/$name.new" "$root/$name"
  done
}

# The registration: i386 ELF files start through qemu, with the interpreter
# opened now (F), the original argv[0] kept (P), credentials from the file (O).
binfmt() {
  local dir=/proc/sys/fs/binfmt_misc
  [ -f "$dir/register" ] || mount -t binfmt_misc binfmt_misc "$dir"
  local interpreter=$root/qemu/usr/libexec/qemu-binfmt/i386-binfmt-P
  [ -e "$interpreter" ] || interpreter=$root/qemu/usr/bin/qemu-i386
  if [ -f "$dir/qemu-i386" ]; then
    grep -qx "interpreter $interpreter" "$dir/qemu-i386" && return 0
    echo -1 > "$dir/qemu-i386"
  fi
  printf '%s' ":qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$interpreter:POF" \
    > "$dir/register"
}

# A 32-bit prefix, made as build/wine-session makes the 64-bit one: without a
# display, with the .NET and HTML engines switched off (nothing to fetch).
prefix() {
  if [ ! -f "$root/prefix/system.reg" ]; then
    rm -rf "$root/prefix"
    mkdir -p "$root/prefix"
    env -u DISPLAY WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
      WINEPREFIX="$root/prefix" "$root/wine" wineboot -i >/dev/null 2>&1 || true
    WINEPREFIX="$root/prefix" "$root/wineserver" -w
    [ -f "$root/prefix/system.reg" ] || { echo "32-bit wine prefix creation failed" >&2; exit 1; }
  fi
  bash scripts/prepare-test-prefix.sh "$root/prefix"
}

mkdir -p "$root"
fetch_packages
unpack
wine_zlib
libraries
fonts
trapno_shim
private_hosts
loader_wrappers
binfmt
prefix
echo "emulated 32-bit wine: $root/wine, prefix $root/prefix"
