# The Windows toolchain: Qt, QuaZip and OpenSSL's libcrypto cross-built from
# Debian's own source packages with MinGW-w64 into a cache outside the tree,
# each in a prefix of its own keyed by its version and a revision, and reused
# by every later run. Sourced by package-windows (after lib.sh) and wine-run.

WINDOWS_DIR="$ROOT/scripts/windows"
WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
    nsis wine64 dpkg-dev python3 perl make libp11-kit-dev
)

# The host's Qt tools: the target Qt must be the same version.
host_qt_version() {
    dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/[+~-].*//'
}

# Raised whenever what a part is built from or how changes, so that a prefix
# built the old way is not reused; each part has its own, so that changing
# one does not rebuild the others (Qt takes half an hour).
QT_REVISION=1
QUAZIP_REVISION=1
OPENSSL_REVISION=1

# The cache folder, with the sources and build folders the prefixes are made
# in. OFERTIS_CACHE moves it (a fresh folder builds everything again).
cache_dir() {
    echo "${OFERTIS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ofertis}/windows"
}
qt_prefix() {
    echo "$(cache_dir)/qt-$(host_qt_version)-r$QT_REVISION"
}
quazip_prefix() {
    echo "$(cache_dir)/quazip-1.4-qt$(host_qt_version)-r$QUAZIP_REVISION"
}
# Named after the version of OpenSSL's source package, fetched the first time.
openssl_prefix() {
    local src
    src=$(fetch_source "$(cache_dir)/src" 'openssl-3.*' openssl) || return 1
    echo "$(cache_dir)/openssl-${src##*/openssl-}-r$OPENSSL_REVISION"
}
# Every prefix, Qt's first.
toolchain_prefixes() {
    qt_prefix
    quazip_prefix
    openssl_prefix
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
        (cd "$dir" && apt-get -o Acquire::Retries=3 source -qq "$package" >&2) ||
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
    local prefix="$1" work="$2" qt="$3"
    [ -f "$prefix/.quazip-done" ] && return 0
    local src
    src=$(fetch_source "$work/src" 'libquazip1-qt*-1.4' libquazip1-qt6 libquazip1-qt5)
    echo "== QuaZip para Windows"
    rm -rf "$work/quazip-src" "$work/quazip-build"
    cp -a "$src" "$work/quazip-src"
    patch -d "$work/quazip-src" -p1 --quiet <"$WINDOWS_DIR/quazip-qtextcodec.patch"
    cmake -S "$work/quazip-src" -B "$work/quazip-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_DIR/mingw-toolchain.cmake" \
        -DOFERTIS_WINDOWS_PREFIX="$qt" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$qt" \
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

# OpenSSL 3's libcrypto (libcrypto-3-x64.dll), from Debian's source package,
# for its mingw64 target. Built with no-module, so that the legacy provider
# (old PKCS#12 files, RC2-40) is inside libcrypto and needs no legacy.dll
# found at run time. No tests or manuals; the openssl program (with libssl,
# which it needs) only for the tests, which make PKCS#12 files and check
# signatures with it: Ofertis ships libcrypto alone.
build_openssl() {
    local prefix="$1" work="$2"
    [ -f "$prefix/.openssl-done" ] && return 0
    local src
    src=$(fetch_source "$work/src" 'openssl-3.*' openssl)
    echo "== OpenSSL (libcrypto) para Windows"
    rm -rf "$work/openssl-build"
    cp -a "$src" "$work/openssl-build"
    (
        cd "$work/openssl-build"
        CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar \
            RANLIB=x86_64-w64-mingw32-ranlib RC=x86_64-w64-mingw32-windres \
            ./Configure mingw64 shared no-module no-tests \
            --prefix="$prefix" --libdir=lib
        make -s -j"$(nproc)" build_generated
        make -s -j"$(nproc)" libcrypto.dll.a apps/openssl.exe
    )
    rm -rf "$prefix"
    mkdir -p "$prefix/bin" "$prefix/lib" "$prefix/include"
    cp "$work/openssl-build"/{libcrypto-3-x64.dll,libssl-3-x64.dll,apps/openssl.exe} "$prefix/bin/"
    cp "$work/openssl-build"/libcrypto.dll.a "$prefix/lib/"
    cp -r "$work/openssl-build/include/openssl" "$prefix/include/"
    touch "$prefix/.openssl-done"
}

# Plain headers the Windows build takes from the host: PKCS#11's (p11-kit's
# copy of the standard header; Windows has no p11-kit, only the token
# vendors' modules).
install_headers() {
    local folder
    folder="$(cache_dir)/headers"
    mkdir -p "$folder/include/p11-kit"
    cp -u /usr/include/p11-kit-1/p11-kit/pkcs11.h "$folder/include/p11-kit/"
    echo "$folder"
}

# Qt's Portuguese texts: the host's (the same files on every system), where
# the target Qt looks for them, for the tests run from the build.
install_translations() {
    local prefix="$1"
    mkdir -p "$prefix/translations"
    cp -u /usr/share/qt6/translations/qtbase_pt_BR.qm "$prefix/translations/"
}

# All of it, into the cache; prints the prefixes (Qt's first, the headers'
# last) as a CMake list.
ensure_toolchain() {
    local qt quazip openssl headers
    qt=$(qt_prefix)
    quazip=$(quazip_prefix)
    openssl=$(openssl_prefix)
    build_qt "$qt" "$(cache_dir)" >&2
    build_quazip "$quazip" "$(cache_dir)" "$qt" >&2
    build_openssl "$openssl" "$(cache_dir)" >&2
    install_translations "$qt"
    headers=$(install_headers)
    echo "$qt;$quazip;$openssl;$headers"
}

# MinGW's C++ runtime DLLs (libstdc++, libgcc_s) of the posix thread model.
mingw_runtime_dir() {
    dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)"
}

# A Linux path as Wine's Z: drive sees it.
winepath_of() {
    printf 'Z:%s' "${1//\//\\}"
}
