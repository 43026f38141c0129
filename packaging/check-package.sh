#!/usr/bin/env bash
# Builds the Debian package of a configured and built tree, lists its contents and checks that the
# program, the manual page and the documentation are where they belong; then lintian on it where
# lintian is installed. Usage: check-package.sh BUILD-DIR [--no-lintian]
set -euo pipefail
build=$1
lint=${2:-}
if ! command -v dpkg-deb >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
    echo "dpkg-deb or dpkg-shlibdeps missing: no package built"
    exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The list of a prefix install, which its uninstall reads, must not become the package's list.
manifest="$build/install_manifest.txt"
before=$(cat "$manifest" 2>/dev/null || true)
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log"
    exit 1
}
[ "$(cat "$manifest" 2>/dev/null || true)" = "$before" ] || {
    echo "cpack rewrote $manifest"
    exit 1
}
deb=$(ls "$out"/tidemark_*.deb)
echo "== $(basename "$deb")"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb" | tee "$out/contents"
for path in ./usr/bin/tidemark ./usr/share/man/man1/tidemark.1.gz \
    ./usr/share/doc/tidemark/README.md ./usr/share/doc/tidemark/copyright \
    ./usr/share/doc/tidemark/changelog.gz ./usr/share/doc/tidemark/examples/CUSTOMER.CSV; do
    grep -q " $path\$" "$out/contents" || { echo "missing from the package: $path"; exit 1; }
done
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tidemark ] || { echo "wrong package name"; exit 1; }
field Depends | grep -q 'libc6' || { echo "no shared-library dependencies"; exit 1; }
field Maintainer | grep -q '<.*@.*>' || { echo "no maintainer address"; exit 1; }
if [ "$lint" != --no-lintian ] && command -v lintian >/dev/null; then
    # Errors fail the check; warnings are shown.
    lintian --fail-on error --tag-display-limit 0 "$deb"
fi
echo "package ok"
