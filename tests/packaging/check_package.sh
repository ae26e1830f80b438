#!/usr/bin/env bash
# check_package.sh PACKAGE.deb: the Debian package passes lintian with no error
# and no warning (informational and pedantic tags are shown, and allowed), and
# the AppStream metadata it installs is valid (check_appstream.sh).
set -euo pipefail

deb="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[ -f "$deb" ] || { echo "FAIL: no package $deb" >&2; exit 1; }

echo "\$ lintian --fail-on error,warning --display-info --pedantic $(basename "$deb")"
# lintian warns on its standard error when run as root (as in CI): not a tag.
lintian --fail-on error,warning --display-info --pedantic "$deb" 2> >(grep -v 'running with root privileges is not recommended' >&2) ||
    { echo "FAIL: lintian reported errors or warnings" >&2; exit 1; }
echo "lintian: no errors, no warnings"

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
"$here/check_appstream.sh" "$unpacked"
echo "package checks: ok"
