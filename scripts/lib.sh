# Shared by the project's scripts: package installation and the build folders.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Packages needed to build and run Ofertis.
BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
    libquazip1-qt6-dev zlib1g-dev
    libssl-dev libp11-kit-dev
    fonts-dejavu-core
)
# Packages the test suite needs besides (independent ZIP readers, benchmarks,
# the locales and time zone some runs are under, the desktop, the AT-SPI
# accessibility bus, manual page, AppStream and Debian package checkers, the
# openssl program and a software token for signatures).
TEST_PACKAGES=(
    python3 unzip zip libbenchmark-dev libsimdjson-dev locales tzdata poppler-utils
    xvfb xauth xdotool
    dbus at-spi2-core python3-pyatspi
    desktop-file-utils shared-mime-info
    man-db lintian appstream dpkg-dev
    openssl softhsm2 p11-kit p11-kit-modules
)
# Packages for starting the program without a display.
RUN_PACKAGES=(
    xvfb xauth
)

# Installs whatever of the named packages is missing, through apt-get (as
# root, or through sudo).
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "Faltam pacotes (${missing[*]}) e não há sudo: rode este script como root." >&2
            return 1
        fi
    fi
    echo "Instalando: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o Acquire::Retries=3 update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o Acquire::Retries=3 install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build <build dir> <cmake args...>
# Configures every time (quick when nothing changed), so that a changed
# option reaches an existing build tree.
configure_and_build() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
    cmake --build "$dir"
}

# Runs a command as root (directly, or through sudo).
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}
