# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the scripts that work in a fresh minimal Debian root: make_debian_root SUITE [ARCH]
# makes one in a temporary directory, with /proc, /sys, /dev and /dev/pts of this machine bound
# into it, and any directory added to debian_root_mounts (without its leading /) at the same
# place; it sets $root. remove_debian_root takes it away again. The downloaded base system is kept
# in build/debootstrap/ for the next run.

debian_root_mounts=(proc sys dev dev/pts)
root=

make_debian_root() {
    local suite=$1 arch=${2:-} name tarball work
    local options=(--variant=minbase ${arch:+--arch="$arch"})
    name=$suite${arch:+-$arch}
    tarball=$PWD/build/debootstrap/$name.tgz
    if [[ ! -f $tarball ]]; then
        mkdir -p "$(dirname "$tarball")"
        work=$(mktemp -d)
        # Once more after a minute should the network fail meanwhile.
        debootstrap "${options[@]}" --make-tarball="$tarball.part" "$suite" "$work" >/dev/null ||
            { sleep 60 && debootstrap "${options[@]}" --make-tarball="$tarball.part" "$suite" "$work" >/dev/null; }
        rm -rf "$work"
        mv "$tarball.part" "$tarball"
    fi
    root=$(mktemp -d "${TMPDIR:-/tmp}/pelkor-$name.XXXXXX")
    # apt's own user reads the root's lists and archives: mktemp made the directory for root alone.
    chmod 755 "$root"
    # The second stage runs apart from the first so that dpkg, there and ever after, syncs no file
    # to disk as it installs it: the root lasts one run, and a sync for each of its thousands of
    # files would only cost time.
    debootstrap "${options[@]}" --foreign --unpack-tarball="$tarball" "$suite" "$root" >/dev/null
    echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/pelkor-unsafe-io"
    chroot "$root" /debootstrap/debootstrap --second-stage >/dev/null
    # The names Debian's installer gives the loopback addresses, which debootstrap leaves out: the
    # tests reach their TNC servers at localhost, as users do.
    [[ -f $root/etc/hosts ]] || printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
    # What apt has installed in the root is not kept a second time as downloaded packages: the
    # root's whole size is taken from wherever the temporary directory lives. A download that fails
    # is tried again, each time after a longer pause, as scripts/install-deps does here.
    printf '%s\n' 'APT::Keep-Downloaded-Packages "false";' 'Acquire::Retries "8";' >"$root/etc/apt/apt.conf.d/80pelkor"
    local mount
    for mount in "${debian_root_mounts[@]}"; do
        mkdir -p "$root/$mount"
        mount --bind "/$mount" "$root/$mount"
    done
}

remove_debian_root() {
    [[ -n $root ]] || return 0
    local i
    for ((i = ${#debian_root_mounts[@]} - 1; i >= 0; i--)); do
        if mountpoint -q "$root/${debian_root_mounts[i]}"; then
            umount "$root/${debian_root_mounts[i]}" || umount -l "$root/${debian_root_mounts[i]}"
        fi
    done
    # Never remove a root through a mount that is still there: it would reach the host's own.
    if findmnt -rn -o TARGET | grep -q "^$root/"; then
        echo "Mounts are left under $root; not removing it" >&2
        return 1
    fi
    rm -rf "$root"
}
