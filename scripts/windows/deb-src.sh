# Adds a deb-src entry for the machine's own Debian suite, in a sources file
# of its own, copying the URI and keyring of the existing apt sources; removes
# nothing. Sourced by package-windows.

OFERTIS_DEB_SRC=/etc/apt/sources.list.d/ofertis-deb-src.sources

# The first "deb" entry of the main archive, as "URI SUITE KEYRING".
_debian_main_entry() {
    python3 - <<'PY'
import glob, re, sys
def deb822(path):
    for block in re.split(r'\n\s*\n', open(path).read()):
        fields = {}
        for line in block.splitlines():
            if line.startswith('#') or ':' not in line or line[0].isspace():
                continue
            k, v = line.split(':', 1)
            fields[k.strip().lower()] = v.strip()
        if fields.get('enabled', 'yes') != 'yes' or 'deb' not in fields.get('types', '').split():
            continue
        if 'main' not in fields.get('components', '').split():
            continue
        for uri in fields.get('uris', '').split():
            for suite in fields.get('suites', '').split():
                if '-' not in suite:
                    return uri, suite, fields.get('signed-by', '')
def oneline(path):
    for line in open(path):
        m = re.match(r'\s*deb\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s+(.*)', line)
        if m and '-' not in m.group(3) and 'main' in m.group(4).split():
            opts = m.group(1) or ''
            key = re.search(r'signed-by=(\S+?)[\s\]]', opts)
            return m.group(2), m.group(3), key.group(1) if key else ''
files = sorted(glob.glob('/etc/apt/sources.list.d/*.sources'))
lists = ['/etc/apt/sources.list'] + sorted(glob.glob('/etc/apt/sources.list.d/*.list'))
for f in files:
    if f.endswith('ofertis-deb-src.sources'):
        continue
    e = deb822(f)
    if e: print(*e); sys.exit(0)
for f in lists:
    try:
        e = oneline(f)
    except OSError:
        continue
    if e: print(*e); sys.exit(0)
sys.exit(1)
PY
}

ensure_deb_src() {
    [ -f "$OFERTIS_DEB_SRC" ] && return 0
    local entry uri suite keyring
    entry=$(_debian_main_entry) || {
        echo "Nenhuma fonte apt do Debian encontrada para acrescentar deb-src." >&2
        return 1
    }
    read -r uri suite keyring <<<"$entry"
    echo "Acrescentando deb-src de $uri $suite em $OFERTIS_DEB_SRC"
    {
        echo "Types: deb-src"
        echo "URIs: $uri"
        echo "Suites: $suite"
        echo "Components: main"
        [ -n "$keyring" ] && echo "Signed-By: $keyring"
    } | as_root tee "$OFERTIS_DEB_SRC" >/dev/null
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o Acquire::Retries=3 update -qq
}
