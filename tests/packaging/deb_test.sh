#!/usr/bin/env bash
# Makes the Debian package from this build tree's programs with CPack into a
# temporary folder and checks it with scripts/check-package. Exits 77 (CTest:
# skipped) when a Debian tool it needs is not installed.
#   deb_test.sh BUILD_DIR VERSION
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 version=$2

for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/setup installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
"$here/../../scripts/check-package" "$work/lumvik-repair_${version}_amd64.deb" "$version"
