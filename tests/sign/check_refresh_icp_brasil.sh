#!/usr/bin/env bash
# scripts/refresh-icp-brasil on a zip shaped like ITI's (every certificate a
# DER file of its own) made from the shipped data, with a foreign root and an
# authority under it: nothing changes and nothing is written; then, with one
# authority left out of the zip, that authority is reported and removed.
set -euo pipefail

source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/zip" "$work/data"
cp -r "$source_dir/data/icp-brasil/." "$work/data/"
(cd "$work/zip" && csplit -s -z -f ac -b '%03d.pem' "$work/data/icp-brasil-acs.pem" \
    '/-----BEGIN CERTIFICATE-----/' '{*}')
for pem in "$work"/zip/ac*.pem "$work"/data/icp-brasil-roots/*.pem; do
    openssl x509 -in "$pem" -outform DER -out "$work/zip/$(basename "${pem%.pem}").crt"
done
rm "$work"/zip/ac*.pem
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/foreign.key" -out "$work/foreign.pem" \
    -subj "/CN=Outra Raiz" -days 3650 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout "$work/sub.key" -out "$work/sub.csr" \
    -subj "/CN=AC Estrangeira" 2>/dev/null
printf 'basicConstraints=critical,CA:TRUE\n' >"$work/ext"
openssl x509 -req -in "$work/sub.csr" -CA "$work/foreign.pem" -CAkey "$work/foreign.key" \
    -set_serial 2 -days 3650 -extfile "$work/ext" -outform DER -out "$work/zip/estrangeira.crt" \
    2>/dev/null
cp "$work/foreign.pem" "$work/zip/outra-raiz.crt"
(cd "$work/zip" && zip -q ../ACcompactado.zip ./*)

script="$source_dir/scripts/refresh-icp-brasil"
out="$("$script" "$work/ACcompactado.zip" --date 2026-12-13 --data "$work/data")"
echo "$out"
[ "$out" = "6 raízes, 170 autoridades; 0 novas, 0 retiradas: sem mudanças, nada foi gravado" ] ||
    fail "the same certificates were not recognised as such"
diff -r "$source_dir/data/icp-brasil" "$work/data" >/dev/null || fail "files were rewritten"

removed="$work/zip/ac000.crt"
name="$(openssl x509 -inform DER -in "$removed" -noout -subject -nameopt utf8,sep_multiline |
    sed -n 's/^ *CN=//p')"
zip -q -d "$work/ACcompactado.zip" ac000.crt
out="$("$script" "$work/ACcompactado.zip" --date 2026-12-13 --data "$work/data")"
echo "$out"
grep -qF -- "- ac $name (" <<<"$out" || fail "the authority left out is not reported"
grep -qF "0 novas, 1 retiradas" <<<"$out" || fail "the summary is wrong"
[ "$(grep -c 'BEGIN CERTIFICATE' "$work/data/icp-brasil-acs.pem")" = 169 ] ||
    fail "the authorities file was not rewritten"
[ "$(wc -l <"$work/data/icp-brasil-manifest.tsv")" = 176 ] || fail "the manifest was not rewritten"
echo "refresh-icp-brasil: ok"
