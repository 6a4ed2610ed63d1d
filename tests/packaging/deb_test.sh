#!/usr/bin/env bash
# Makes the Debian package from this build tree's programs with CPack, or
# checks the package made with scripts/check-package (one half of it, so
# that lintian and the contents check run side by side). Exits 77 (CTest:
# skipped) when a Debian tool it needs is not installed.
#   deb_test.sh make BUILD_DIR OUT_DIR
#   deb_test.sh lintian|contents OUT_DIR VERSION
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=$1

for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/setup installs it)"
        exit 77
    fi
done

case $mode in
make)
    build=$2 out=$3
    rm -rf "$out"
    mkdir -p "$out"
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
        cat "$out/cpack.log"
        exit 1
    }
    ls "$out"/*.deb
    ;;
lintian | contents)
    out=$2 version=$3
    deb="$out/lumvik-repair_${version}_amd64.deb"
    if [ ! -f "$deb" ]; then
        echo "no package made: $deb"
        exit 1
    fi
    # The contents check unpacks into a folder of its own.
    "$here/../../scripts/check-package" --only "$mode" "$deb" "$version"
    ;;
*)
    echo "unknown mode: $mode"
    exit 2
    ;;
esac
