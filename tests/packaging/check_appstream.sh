#!/usr/bin/env bash
# check_appstream.sh ROOT: validates the AppStream metadata installed under ROOT
# (a staging folder or an unpacked package) with appstreamcli, offline: each
# metainfo file alone and, when installed under /usr, the whole tree with its
# desktop entry. Pedantic hints are shown; any error or warning fails.
set -euo pipefail

root="$1"
mapfile -t files < <(find "$root" -path '*/share/metainfo/*.metainfo.xml' -type f | sort)
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no AppStream metainfo under $root" >&2; exit 1; }

status=0
check() {
    local out
    out="$("$@" 2>&1)" || status=1
    echo "\$ ${*/#$root/ROOT}"
    echo "$out"
    if grep -qE '^[[:space:]]*(E|W):' <<<"$out"; then
        status=1
    fi
}
for file in "${files[@]}"; do
    check appstreamcli validate --no-net --pedantic --explain "$file"
done
if [ -d "$root/usr/share/metainfo" ]; then
    check appstreamcli validate-tree --no-net --pedantic "$root"
fi
[ "$status" = 0 ] || echo "FAIL: AppStream validation reported errors or warnings" >&2
exit "$status"
