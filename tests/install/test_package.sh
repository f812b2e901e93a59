#!/bin/sh
# Builds the Debian package from the build tree, into a temporary folder, and
# checks what apt would install: its file name and control fields, a
# dependency for every library the programs link, the programs, the artwork,
# the desktop integration and the documentation Debian asks for, all under
# /usr, owned by root, with Debian's permissions and no desktop cache; then
# lintian finds no error in it.
# Usage: test_package.sh BUILD_DIR APP_ID SOURCE_DIR VERSION
set -eu
build=$1
id=$2
src=$3
version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack could not make the package"; }
deb="$work/out/pinbloom_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(ls "$work/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pinbloom ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"
[ "$(field Section)" = graphics ] || fail "Section is $(field Section)"
field Maintainer | grep -q '^[^<]\+ <[^@>]\+@[^>]\+>$' || fail "Maintainer is $(field Maintainer)"
# A summary line, then a paragraph.
[ "$(field Description | wc -l)" -ge 3 ] || fail "the Description has no long text"

# "a (>= 1), b" -> one name a line.
names() { tr ',|' '\n\n' | sed 's/(.*//; s/[[:space:]]//g' | grep -v '^$' | sort -u; }
field Depends | names >"$work/depends"
field Recommends | names >"$work/recommends"
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
for program in pinbloom pinbloom-tool; do
    binary="$work/root/usr/bin/$program"
    [ -x "$binary" ] || fail "usr/bin/$program is not in the package"
    # Every library the program needs is a dependency, through its package.
    for so in $(objdump -p "$binary" | awk '/NEEDED/ { print $2 }'); do
        path=$(ldconfig -p | awk -v so="$so" '$1 == so && /x86-64/ { print $NF; exit }')
        [ -n "$path" ] || fail "$program needs $so, which this system does not have"
        owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")") || fail "no package holds $path"
        grep -qxF "${owner%%:*}" "$work/depends" ||
            fail "$program links $so of ${owner%%:*}, not among the dependencies: $(field Depends)"
    done
    # Shipped as Debian ships programs: stripped, and no search path into a build tree.
    ! readelf -S "$binary" | grep -q '\.debug_info' || fail "usr/bin/$program is not stripped"
    ! readelf -d "$binary" | grep -q 'R\(UN\)\{0,1\}PATH' || fail "usr/bin/$program keeps a library search path"
done
for package in fonts-noto-cjk; do
    grep -qxF "$package" "$work/depends" || fail "Depends lacks $package: $(field Depends)"
done
for package in fonts-noto-color-emoji qt6-translations-l10n; do
    grep -qxF "$package" "$work/recommends" || fail "Recommends lacks $package: $(field Recommends)"
done

# Every entry: under /usr, root's, directories and programs 755, the rest 644.
dpkg-deb -c "$deb" >"$work/contents"
awk '{ print $1, $2, $6 }' "$work/contents" | while read -r mode owner path; do
    case "$path" in
    ./usr/*) ;;
    *) fail "$path lies outside /usr" ;;
    esac
    [ "$owner" = root/root ] || fail "$path belongs to $owner"
    case "$mode:$path" in
    d*) want=drwxr-xr-x ;;
    *:./usr/bin/*) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
    esac
    [ "$mode" = "$want" ] || fail "$path is $mode, not $want"
done || exit 1
# The desktop's caches are the system's: triggers refresh them, none is shipped.
! grep -qE 'mimeinfo\.cache|icon-theme\.cache' "$work/contents" || fail "the package ships a desktop cache"

root=$work/root/usr/share
for file in "applications/$id.desktop" "metainfo/$id.metainfo.xml" "icons/hicolor/scalable/apps/$id.svg" \
    doc/pinbloom/copyright doc/pinbloom/changelog.gz man/man1/pinbloom.1.gz man/man1/pinbloom-tool.1.gz; do
    [ -s "$root/$file" ] || fail "usr/share/$file is not in the package"
done
for size in 16 24 32 48 64 128 256 512; do
    [ -s "$root/icons/hicolor/${size}x$size/apps/$id.png" ] || fail "no ${size}x$size icon"
done
zcat "$root/doc/pinbloom/changelog.gz" | head -1 | grep -qF "pinbloom ($version)" ||
    fail "the changelog does not start with version $version"
for page in pinbloom pinbloom-tool; do
    zcat "$root/man/man1/$page.1.gz" | grep -q '^\.TH ' || fail "man/man1/$page.1.gz is not a manual page"
done
(cd "$src/assets" && find . -type f | sort) >"$work/source-assets"
(cd "$root/Pinbloom/assets" && find . -type f | sort) >"$work/packaged-assets"
cmp -s "$work/source-assets" "$work/packaged-assets" || fail "usr/share/Pinbloom/assets differs from assets/"
"$work/root/usr/bin/pinbloom-tool" --help >/dev/null || fail "the packaged pinbloom-tool does not run"

lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }
! grep -q '^E:' "$work/lintian.log" || { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }
echo "packaged and checked: $(basename "$deb")"
