#!/bin/sh
# Installs the Debian packages the build, the app and the tests need, if any
# are missing. Uses sudo when not run as root.
set -e
PACKAGES="cmake g++ make qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libsimdjson-dev zlib1g-dev fonts-noto-cjk fonts-noto-color-emoji pngcheck python3 desktop-file-utils appstream qt6-translations-l10n dpkg-dev lintian"
missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

# True while another process holds one of the package manager's locks (an
# upgrade run at first boot, another install): /proc/locks lists the inode of
# every locked file.
lock_held() {
    for f in /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock \
             /var/cache/apt/archives/lock; do
        [ -e "$f" ] || continue
        grep -Eq "[0-9a-f]+:[0-9a-f]+:$(stat -c %i "$f") " /proc/locks && return 0
    done
    return 1
}

# Waits up to five minutes for the locks instead of failing at once.
wait_for_lock() {
    waited=0
    while lock_held; do
        if [ "$waited" -ge 300 ]; then
            echo "The package manager is still busy after 5 minutes; try again later." >&2
            return 1
        fi
        [ "$waited" -eq 0 ] &&
            echo "Another program is using the package manager; waiting for it (at most 5 minutes)..."
        sleep 5
        waited=$((waited + 5))
    done
}

echo "Installing:$missing"
# apt-get itself also waits on the lock, for a race between the check and its start.
wait_for_lock
$SUDO apt-get -o DPkg::Lock::Timeout=60 update -qq
wait_for_lock
DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=60 install -y -qq \
    --no-install-recommends $missing >/dev/null
