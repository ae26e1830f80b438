#!/usr/bin/env bash
# Installs the build tree into a staging folder (DESTDIR) and checks what lands
# where: the program, its settings, the desktop entry, the icons, the file
# type, the manual page, the AppStream metadata, the Debian copyright and
# changelog, and ICP-Brasil's roots, authorities and signature policies; validates them with the desktop, man and AppStream tools; then
# starts the staged program
# under Xvfb with a proposal on its command line and waits for the window that
# shows it, which proves the program found its settings (the archive password).
set -euo pipefail

build="$1"
proposal="$2"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage" cmake --install "$build" >/dev/null

prefix="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
root="$stage$prefix"
id=br.com.vertaluz.Ofertis

expect_file() { [ -f "$1" ] || fail "not installed: ${1#"$stage"}"; }
expect_file "$root/bin/ofertis"
[ -x "$root/bin/ofertis" ] || fail "ofertis is not executable"
expect_file "$root/share/applications/$id.desktop"
expect_file "$root/share/icons/hicolor/scalable/apps/$id.svg"
expect_file "$root/share/icons/hicolor/48x48/apps/$id.png"
expect_file "$root/share/mime/packages/$id.xml"
expect_file "$root/share/man/man1/ofertis.1.gz"
expect_file "$root/share/metainfo/$id.metainfo.xml"
expect_file "$root/share/doc/ofertis/copyright"
expect_file "$root/share/doc/ofertis/changelog.gz"
# ICP-Brasil's roots, authorities and policies, where the program looks from bin/.
pki="$root/share/ofertis/icp-brasil"
for file in icp-brasil-roots/ICP-Brasilv5.pem icp-brasil-roots/ICP-Brasilv12.pem \
    icp-brasil-acs.pem icp-brasil-manifest.tsv politicas/PA_AD_RB_v2_4.der; do
    expect_file "$pki/$file"
done
settings="$(find "$stage" -path '*/ofertis/ofertis.conf' -type f | head -n 1)"
[ -n "$settings" ] || fail "settings file not installed"
case "$settings" in
"$stage$prefix"/etc/* | "$stage"/etc/*) ;;
*) fail "settings file in an unexpected place: ${settings#"$stage"}" ;;
esac
unexpected="$(cd "$stage" && find . -type f |
    grep -vE "/(bin/ofertis|ofertis/ofertis\.conf|$id\.(desktop|svg|png|xml|metainfo\.xml)|man1/ofertis\.1\.gz|doc/ofertis/(copyright|changelog\.gz))$" |
    grep -vE "/share/ofertis/icp-brasil/(icp-brasil-roots/ICP-Brasilv[0-9]+\.pem|icp-brasil-acs\.pem|icp-brasil-manifest\.tsv|politicas/PA_[A-Z_]+v[0-9_]+\.der)$" || true)"
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"

desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop entry invalid"
grep -qx 'Exec=ofertis %f' "$root/share/applications/$id.desktop" || fail "Exec does not take one file"

update-mime-database "$root/share/mime" || fail "update-mime-database failed"
grep -q 'application/x-ofertis:\*\.ofertis' "$root/share/mime/globs2" || fail "no *.ofertis glob"
grep -q '^application/x-ofertis application/zip$' "$root/share/mime/subclasses" ||
    fail "the proposal type is not a sub-class of ZIP"

# The manual page renders without a warning; the AppStream metadata is valid
# with the desktop entry beside it (no error, no warning; pedantic hints shown).
warnings="$(MANWIDTH=80 man --warnings -l "$root/share/man/man1/ofertis.1.gz" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
MANWIDTH=80 man -l "$root/share/man/man1/ofertis.1.gz" 2>/dev/null | grep -qF "/ofertis/ofertis.conf" ||
    fail "the manual page does not name the settings file"
"$(dirname "${BASH_SOURCE[0]}")/check_appstream.sh" "$stage" || fail "AppStream metadata not valid"

# The staged program opens a proposal given on its command line.
work="$stage/work"
mkdir -p "$work"
cp "$proposal" "$work/exemplo.Ofertis"
found=0
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$1" "$2" &
    pid=$!
    status=1
    timeout 30 xdotool search --sync --name "^Ofertis - .*/exemplo\\.Ofertis\$" >/dev/null && status=0
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    exit $status
' _ "$root/bin/ofertis" "$work/exemplo.Ofertis" && found=1
[ "$found" = 1 ] || fail "the staged program did not show the proposal (settings not found?)"

echo "install layout, desktop entry, file type, manual, AppStream and start: ok"
