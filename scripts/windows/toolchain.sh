# The Windows toolchain: Qt and QuaZip cross-built from Debian's own source
# packages with MinGW-w64 into a cache outside the tree, keyed by their
# versions and by this file, and reused by every later run. Sourced by
# package-windows after lib.sh.

WINDOWS_DIR="$ROOT/scripts/windows"
WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
    nsis wine64 dpkg-dev python3
)

# The host's Qt tools: the target Qt must be the same version.
host_qt_version() {
    dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/[+~-].*//'
}

# Raised whenever what the toolchain is built from or how changes, so that a
# cache built the old way is not reused.
TOOLCHAIN_REVISION=1

# The cache folder: the toolchain's prefix, named after the Qt version and
# the revision, beside the sources and build folders it is made in.
cache_dir() {
    echo "${OFERTIS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ofertis}/windows"
}
toolchain_prefix() {
    echo "$(cache_dir)/qt-$(host_qt_version)-r$TOOLCHAIN_REVISION"
}

# The unpacked source of the first of PACKAGES that apt-get source brings,
# in DIR (fetched once); prints its folder, whose name matches PATTERN.
fetch_source() {
    local dir="$1" pattern="$2"
    shift 2
    mkdir -p "$dir"
    local found package
    found=$(find "$dir" -maxdepth 1 -mindepth 1 -type d -name "$pattern" | head -n 1)
    for package in "$@"; do
        [ -n "$found" ] && break
        (cd "$dir" && apt-get source -qq "$package" >&2) ||
            echo "apt-get source $package falhou; tentando o próximo." >&2
        found=$(find "$dir" -maxdepth 1 -mindepth 1 -type d -name "$pattern" | head -n 1)
    done
    [ -n "$found" ] || { echo "O código-fonte de $* não foi obtido." >&2; return 1; }
    echo "$found"
}

# Qt's modules that Ofertis uses (Core, Gui, Widgets, PrintSupport, Test and
# the windows platform plugin), nothing else.
build_qt() {
    local prefix="$1" work="$2"
    [ -f "$prefix/.qt-done" ] && return 0
    local src
    src=$(fetch_source "$work/src" 'qt6-base-*' qt6-base)
    echo "== Qt $(host_qt_version) para Windows (uma vez; cerca de meia hora)"
    cmake -S "$src" -B "$work/qt-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_DIR/mingw-toolchain.cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
        -DBUILD_SHARED_LIBS=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
        -DINPUT_opengl=no \
        -DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF \
        -DFEATURE_tabletevent=OFF -DFEATURE_androiddeployqt=OFF \
        -DFEATURE_system_zlib=ON -DFEATURE_zstd=OFF \
        -DFEATURE_openssl=OFF -DFEATURE_sql_sqlite=OFF \
        -DFEATURE_printsupport=ON -DFEATURE_testlib=ON
    cmake --build "$work/qt-build"
    cmake --install "$work/qt-build"
    touch "$prefix/.qt-done"
}

# QuaZip 1.4 for Qt 6, from Debian's source package (the Qt 5 one carries the
# same upstream tarball), with a small QTextCodec of its own in place of Qt's
# Core5Compat module. Every symbol is exported, as on Linux: Ofertis writes
# its entries through QuaZip's minizip functions, which the DLL would not
# export otherwise.
build_quazip() {
    local prefix="$1" work="$2"
    [ -f "$prefix/.quazip-done" ] && return 0
    local src
    src=$(fetch_source "$work/src" 'libquazip1-qt*-1.4' libquazip1-qt6 libquazip1-qt5)
    echo "== QuaZip para Windows"
    rm -rf "$work/quazip-src"
    cp -a "$src" "$work/quazip-src"
    patch -d "$work/quazip-src" -p1 --quiet <"$WINDOWS_DIR/quazip-qtextcodec.patch"
    cmake -S "$work/quazip-src" -B "$work/quazip-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_DIR/mingw-toolchain.cmake" \
        -DOFERTIS_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" \
        -DQT_HOST_PATH=/usr \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQUAZIP_QT_MAJOR_VERSION=6 \
        -DQUAZIP_FETCH_LIBS=OFF -DQUAZIP_BZIP2=OFF -DQUAZIP_ENABLE_TESTS=OFF \
        -DBUILD_SHARED_LIBS=ON \
        -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--export-all-symbols
    cmake --build "$work/quazip-build"
    cmake --install "$work/quazip-build"
    touch "$prefix/.quazip-done"
}

# Qt's Portuguese texts: the host's (the same files on every system), where
# the target Qt looks for them, for the tests run from the build.
install_translations() {
    local prefix="$1"
    mkdir -p "$prefix/translations"
    cp -u /usr/share/qt6/translations/qtbase_pt_BR.qm "$prefix/translations/"
}

# All of it, into the cache; prints the prefix.
ensure_toolchain() {
    local prefix
    prefix=$(toolchain_prefix)
    build_qt "$prefix" "$(cache_dir)" >&2
    build_quazip "$prefix" "$(cache_dir)" >&2
    install_translations "$prefix"
    echo "$prefix"
}

# MinGW's C++ runtime DLLs (libstdc++, libgcc_s) of the posix thread model.
mingw_runtime_dir() {
    dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)"
}

# A Linux path as Wine's Z: drive sees it.
winepath_of() {
    printf 'Z:%s' "${1//\//\\}"
}
