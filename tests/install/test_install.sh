#!/bin/sh
# Installs the build into a temporary prefix and checks what a desktop and a
# user find there: the programs, the artwork, the desktop entry, the icons and
# the AppStream file, all under one id, and a render by the installed tool.
# Usage: test_install.sh BUILD_DIR APP_ID SOURCE_DIR
set -eu
build=$1
id=$2
src=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

for program in pinbloom pinbloom-tool; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
# The window names the same desktop entry (a Qt string literal: UTF-16).
python3 -c 'import sys; sys.exit(sys.argv[2].encode("utf-16-le") not in open(sys.argv[1], "rb").read())' \
    "$prefix/bin/pinbloom" "$id" || fail "bin/pinbloom does not carry the id $id"

(cd "$src/assets" && find . -type f | sort) >"$prefix/source-assets"
(cd "$prefix/share/Pinbloom/assets" && find . -type f | sort) >"$prefix/installed-assets"
cmp -s "$prefix/source-assets" "$prefix/installed-assets" ||
    fail "share/Pinbloom/assets differs from assets/"

desktop="$prefix/share/applications/$id.desktop"
[ -f "$desktop" ] || fail "no share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate refused $desktop"
for line in "Name=Pinbloom" "Icon=$id" "Exec=pinbloom %f" "Type=Application"; do
    grep -qxF "$line" "$desktop" || fail "desktop entry lacks $line"
done
grep -q '^Name\[zh_CN\]=.' "$desktop" || fail "desktop entry has no Chinese name"
grep -q '^Comment\[zh_CN\]=.' "$desktop" || fail "desktop entry has no Chinese comment"
grep -q '^Categories=\(.*;\)\{0,1\}Graphics;' "$desktop" || fail "desktop entry is not in Graphics"
for type in image/png application/json; do
    grep -q "^MimeType=\(.*;\)\{0,1\}$type;" "$desktop" || fail "desktop entry does not open $type"
done

metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[ -f "$metainfo" ] || fail "no share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >"$prefix/appstream.log" 2>&1 ||
    { cat "$prefix/appstream.log" >&2; fail "appstreamcli refused $metainfo"; }
grep -qF "<id>$id</id>" "$metainfo" || fail "AppStream id is not $id"
grep -qF "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "AppStream file does not launch $id.desktop"
grep -q '<summary>.' "$metainfo" || fail "no English summary"
grep -q '<summary xml:lang="zh-CN">.' "$metainfo" || fail "no Chinese summary"
grep -q '<caption>.' "$metainfo" || fail "no screenshot description"

icons="$prefix/share/icons/hicolor"
grep -q '<svg' "$icons/scalable/apps/$id.svg" || fail "no scalable icon"
for size in 16 24 32 48 64 128 256 512; do
    png="$icons/${size}x$size/apps/$id.png"
    # Width and height from the PNG header.
    got=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]) if d[:8]==b"\x89PNG\r\n\x1a\n" else "none")' "$png" 2>/dev/null || echo missing)
    [ "$got" = "${size}x$size" ] || fail "$png is $got, not ${size}x$size"
done

# The installed tool finds the installed artwork on its own: its render equals
# the build's render from the sources.
printf '%s' '{"avatar":{"style":"curl","fringe":"side","hue":300},"format":"oc-vessa","version":1}' \
    >"$prefix/look.json"
env -u PINBLOOM_ASSET_DIR XDG_DATA_DIRS="$prefix/none" \
    "$prefix/bin/pinbloom-tool" render "$prefix/look.json" "$prefix/installed.png" --size 200x165 ||
    fail "the installed pinbloom-tool render failed"
PINBLOOM_ASSET_DIR="$src" "$build/bin/pinbloom-tool" render "$prefix/look.json" \
    "$prefix/built.png" --size 200x165 || fail "the build's pinbloom-tool render failed"
cmp -s "$prefix/installed.png" "$prefix/built.png" ||
    fail "the installed tool's render differs: it did not find the installed artwork"
# The install tells the desktop at once: the entry is in the desktop's cache.
if command -v update-desktop-database >/dev/null; then
    grep -q "^image/png=.*$id.desktop" "$prefix/share/applications/mimeinfo.cache" ||
        fail "the install did not refresh share/applications/mimeinfo.cache"
fi

# Uninstalling as the README says leaves only the desktop's own caches.
xargs -d '\n' rm -f <"$build/install_manifest.txt"
left=$(find "$prefix/bin" "$prefix/share" -type f ! -name mimeinfo.cache ! -name icon-theme.cache)
[ -z "$left" ] || fail "uninstalling left: $left"
echo "installed and checked: $id"
