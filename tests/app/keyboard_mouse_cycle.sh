#!/usr/bin/env bash
# The whole cycle as a user does it, on a virtual X display of its own
# (Xvfb), with the keyboard and the mouse (xdotool): open the example
# proposal through the file dialog (Alt+R, A, the file name typed into the
# dialog, Enter), choose CPF with the mouse, click into the document, type a
# CPF, Tab, a name, Tab into the grid, five scores (Enter moving to the next
# one), click Salvar. Python's zipfile and Info-ZIP's unzip then
# read the saved file, with the password of the settings file beside the
# program, and check what was typed.
#
#   keyboard_mouse_cycle.sh <ofertis> <exemplo.Ofertis> <exemplo.json>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/virtual_display.sh"

for tool in Xvfb xdotool python3 unzip; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (./scripts/test installs it)" >&2; exit 1; }
done
ofertis=$(realpath "$1")
example=$(realpath "$2")
source_json=$(realpath "$3")
settings="$(dirname "$ofertis")/ofertis.conf"

work=$(mktemp -d)
app=
xvfb=
cleanup() {
    for pid in $app $xvfb; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

start_virtual_display "$work"
# The user's settings say that the last proposal came from the work folder,
# where the dialog therefore opens: only the file name is typed, in plain
# lower-case keys (the filter takes any case).
proposal="$work/proposta.ofertis"
cp "$example" "$proposal"
export XDG_CONFIG_HOME="$work/config"
# The data folder (journals, drafts) is the test's own as well.
export XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_CONFIG_HOME/Vertaluz"
printf '[Arquivos]\nUltimaPasta=%s\n' "$work" >"$XDG_CONFIG_HOME/Vertaluz/Ofertis.conf"
before=$(sha256sum "$proposal")

step() { echo "== $*"; }

# On a failure: the program's log, the windows shown, and where the program's
# threads stand (when gdb is there).
diagnose() {
    cat "$work/ofertis.log" >&2
    echo "-- visible windows:" >&2
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        echo "   $(xdotool getwindowname "$id" 2>/dev/null)" >&2
    done
    if [ -n "$app" ] && command -v gdb >/dev/null; then
        echo "-- threads of the program:" >&2
        timeout 60 gdb -p "$app" -batch -ex "thread apply all bt 25" 2>&1 | grep -E '^(Thread|#)' >&2 || true
    fi
}

# Waits up to a minute for a visible window whose title matches. A search
# can fail while other windows come and go (BadWindow): it is simply retried.
wait_window() {
    local id
    for _ in $(seq 600); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.1
    done
    echo "no window named $1" >&2
    diagnose
    exit 1
}

click() { xdotool mousemove --sync "$1" "$2" click 1; }

step "start Ofertis"
unset QT_QPA_PLATFORM
(cd / && ASAN_OPTIONS=detect_leaks=0 exec "$ofertis" >"$work/ofertis.log" 2>&1) &
app=$!
window=$(wait_window '^Ofertis$')
xdotool windowfocus --sync "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"
# The client area is 984 x 541 under the menu bar.
menu=$((HEIGHT - 541))
top=$((Y + menu))

# Arquivo > Abrir, the name typed, Enter; true once the proposal is open.
open_proposal() {
    xdotool key alt+r
    sleep 1
    xdotool key a
    wait_window '^Abrir$' >/dev/null
    xdotool type --delay 15 "proposta.ofertis"
    sleep 0.5
    xdotool key Return
    # A Return that only closed the name completer's list is repeated.
    for _ in $(seq 20); do
        xdotool search --onlyvisible --name "^Ofertis - $proposal\$" >/dev/null 2>&1 && return 0
        sleep 1
        xdotool search --onlyvisible --name '^Abrir$' >/dev/null 2>&1 && xdotool key Return
    done
    return 1
}

step "Arquivo > Abrir (Alt+R, A), type the file name, Enter"
# On a loaded machine a typed key can be lost: the dialog (or a box) is
# closed and the whole step done again.
for attempt in 1 2 3; do
    open_proposal && break
    echo "   the proposal did not open (attempt $attempt); again" >&2
    xdotool key Escape
    sleep 1
done
wait_window "^Ofertis - $proposal\$" >/dev/null

step "mouse: rbCPF, then edtDocumento; type the CPF, Tab, the name"
click $((X + 80)) $((top + 49 + 12))
click $((X + 108)) $((top + 49 + 32))
xdotool key Home
xdotool type --delay 15 "52998224725"
xdotool key Tab
xdotool type --delay 15 "Construtora Horizonte Ltda"

step "Tab into the grid; scores 18, 10, 5, 4, 3, each with Enter"
xdotool key Tab
for score in 18 10 5 4 3; do
    xdotool type --delay 15 "$score"
    xdotool key Return
done

step "mouse: btnSalvar"
click $((X + 940)) $((top + 541 - 19 - 36 + 17))
for _ in $(seq 600); do
    [ "$(sha256sum "$proposal")" != "$before" ] && break
    sleep 0.1
done
[ "$(sha256sum "$proposal")" != "$before" ] || { echo "the file was not saved" >&2; diagnose; exit 1; }

step "Python's zipfile reads the saved file"
python3 - "$proposal" "$settings" "$source_json" <<'EOF'
import configparser, json, sys, zipfile

path, settings_file, source_file = sys.argv[1:]
settings = configparser.ConfigParser(interpolation=None)
settings.read(settings_file, encoding="utf-8")
password = settings["Proposta"]["Senha"].encode("cp1252")
with zipfile.ZipFile(path) as z:
    assert z.namelist() == ["proposta.txt"], z.namelist()
    saved = json.loads(z.read("proposta.txt", pwd=password).decode("utf-8-sig"))
source = json.load(open(source_file, encoding="utf-8"))

typed = {(1, 1): 18, (1, 2): 10, (1, 3): 5, (10, 1): 4, (10, 2): 3}
assert saved["DocumentoFornecedor"] == "529.982.247-25", saved["DocumentoFornecedor"]
assert saved["NomeFornecedor"] == "Construtora Horizonte Ltda", saved["NomeFornecedor"]
for key in ("Versao", "SubVersao", "CodEntidade", "Exercicio", "CodLicitacao",
            "CodTipoLicitacao", "DescricaoEntidade", "DescricaoTipoLicitacao"):
    assert saved[key] == source[key], key
assert len(saved["respostas"]) == len(source["respostas"])
for got, original in zip(saved["respostas"], source["respostas"]):
    key = (got["CodFator"], got["CodQuestao"])
    for field in ("CodFator", "CodQuestao", "DescricaoFator", "DescricaoQuestao",
                  "PontuacaoMaxima"):
        assert got[field] == original[field], (key, field)
    assert got["PontuacaoFornecedor"] == typed.get(key, 0), (key, got["PontuacaoFornecedor"])
print("  ", saved["DocumentoFornecedor"], "|", saved["NomeFornecedor"], "|",
      [(r["CodFator"], r["CodQuestao"], r["PontuacaoFornecedor"]) for r in saved["respostas"]])
EOF

step "Info-ZIP's unzip tests the archive and finds the typed values"
password=$(python3 -c 'import configparser, sys
s = configparser.ConfigParser(interpolation=None); s.read(sys.argv[1], encoding="utf-8")
print(s["Proposta"]["Senha"])' "$settings")
unzip -tq -P "$password" "$proposal"
entry=$(unzip -p -P "$password" "$proposal" proposta.txt)
grep -q '"DocumentoFornecedor":"529.982.247-25","NomeFornecedor":"Construtora Horizonte Ltda"' <<<"$entry"
grep -q '"CodFator":10,"CodQuestao":2,.*"PontuacaoFornecedor":3}' <<<"$entry"
echo "== the saved proposal holds what was typed"
