#!/usr/bin/env bash
# Installs the Windows installer silently into a fresh Wine prefix and checks
# the installed program: its files and registry entries, --version, --pdf of
# the example proposal against the Linux build's (read back with pdftotext),
# and a proposal opened and saved under Wine (under a name with accents) that
# the Linux build opens and Info-ZIP's unzip reads byte for byte.
#
#   check_installer.sh INSTALLER.exe WINDOWS_BUILD LINUX_OFERTIS
set -euo pipefail

installer="$1"
build="$2"
linux="$3"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "-- $*"; }
for tool in xvfb-run pdftotext unzip python3; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -x "$linux" ] || fail "no Linux build of Ofertis at $linux"

work="$(mktemp -d)"
trap 'wineserver_kill; rm -rf "$work"' EXIT
wine=/usr/lib/wine/wine64
command -v wine64 >/dev/null 2>&1 && wine=$(command -v wine64)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Arguments reach Windows programs in UTF-16 through the locale's encoding.
export LC_ALL=C.UTF-8
# Nothing of the toolchain's: the installed folder must hold all it needs.
unset WINEPATH WINEQT_PLUGIN_PATH WINEQT_QPA_FONTDIR WINEQT_QPA_PLATFORM
wineserver_kill() { "$(dirname "$wine")/wineserver" -k 2>/dev/null || true; }
run() { timeout 300 "$wine" "$@" </dev/null; }

step "a fresh Wine prefix, Wine's services started apart"
"$root/scripts/windows/wine-run" --start

step "silent install (/S)"
run "$installer" /S
folder="$WINEPREFIX/drive_c/Program Files/Ofertis"
for file in ofertis.exe ofertis.conf exemplo.Ofertis desinstalar.exe Qt6Core.dll \
    platforms/qwindows.dll libstdc++-6.dll zlib1.dll icp-brasil/icp-brasil-acs.pem \
    icp-brasil/icp-brasil-roots/ICP-Brasilv12.pem icp-brasil/politicas/PA_AD_RB_v2_4.der; do
    [ -f "$folder/$file" ] || fail "not installed: $file"
done
run reg query 'HKLM\Software\Classes\Ofertis.Proposta\shell\open\command' 2>/dev/null |
    grep -q 'ofertis.exe' || fail "the .Ofertis association is missing"
run reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ofertis' 2>/dev/null |
    grep -q 'desinstalar.exe' || fail "the uninstaller is not listed"
exe='C:\Program Files\Ofertis\ofertis.exe'

step "ofertis.exe --version"
version=$(run "$exe" --version | tr -d '\r')
expected=$("$linux" --version)
[ "$version" = "$expected" ] || fail "--version says \"$version\", the Linux build \"$expected\""

# The PDF's text, its words one per line, without the time it was made.
pdf_words() {
    pdftotext -enc UTF-8 "$1" - | tr -s ' \t\r\n\f' '\n' |
        grep -vE '^[0-9]{2}:[0-9]{2}(:[0-9]{2})?$'
}

step "--pdf of the example proposal, against the Linux build's"
cp "$folder/exemplo.Ofertis" "$work/exemplo.Ofertis"
xvfb-run -a timeout 300 "$wine" "$exe" --pdf 'Z:'"${work//\//\\}"'\exemplo.Ofertis' \
    'Z:'"${work//\//\\}"'\windows.pdf' </dev/null
"$linux" --pdf "$work/exemplo.Ofertis" "$work/linux.pdf"
diff <(pdf_words "$work/linux.pdf") <(pdf_words "$work/windows.pdf") ||
    fail "the PDF made under Wine reads otherwise than the Linux build's"

step "a proposal opened and saved under Wine, read on Linux"
saved="$work/Proposta Licitação Nº 12.Ofertis"
timeout 300 "$root/scripts/windows/wine-run" "$build/bin/ofertis_resave.exe" \
    "$work/exemplo.Ofertis" "$saved" </dev/null
[ -f "$saved" ] || fail "the save under Wine wrote nothing"
password=$(python3 -c 'import configparser, sys
s = configparser.ConfigParser(interpolation=None); s.read(sys.argv[1], encoding="utf-8")
print(s["Proposta"]["Senha"])' "$folder/ofertis.conf")
unzip -tq -P "$password" "$saved" >/dev/null || fail "unzip does not accept the saved file"
cmp <(unzip -p -P "$password" "$work/exemplo.Ofertis" proposta.txt) \
    <(unzip -p -P "$password" "$saved" proposta.txt) ||
    fail "the saved entry differs from the one opened"
"$linux" --pdf "$saved" "$work/saved.pdf" || fail "the Linux build does not open the saved file"

echo "OK: installed, --version, --pdf and a save under Wine checked"
