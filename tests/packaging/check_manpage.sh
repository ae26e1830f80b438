#!/usr/bin/env bash
# check_manpage.sh PAGE VERSION: the manual page renders at 80 columns with no
# warning from man and groff, and covers the usage, the options, the files (the
# settings file) and the exit codes, with the build's version.
set -euo pipefail

page="$1"
version="$2"
fail() { echo "FAIL: $*" >&2; exit 1; }

# In a UTF-8 terminal and in an ASCII one.
for locale in C.UTF-8 C; do
    warnings="$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)" ||
        fail "man failed ($locale): $warnings"
    [ -z "$warnings" ] || fail "man --warnings ($locale): $warnings"
done
text="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)"
for needle in NOME SINOPSE OPÇÕES ARQUIVOS "CÓDIGOS DE SAÍDA" "--help" "--version" \
    "ofertis/ofertis.conf" "ofertis $version" "xvfb-run -a ofertis"; do
    grep -qF -- "$needle" <<<"$text" || fail "the manual page lacks \"$needle\""
done
width="$(LC_ALL=C.UTF-8 wc -L <<<"$text")"
[ "$width" -le 80 ] || fail "the manual page is $width columns wide at MANWIDTH=80"
whatis="$(lexgrog "$page" 2>&1)" || fail "no whatis entry: $whatis"
echo "manual page: ok ($whatis)"
