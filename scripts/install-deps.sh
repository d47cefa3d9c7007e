#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need, and any further
# packages named on the command line (the benchmarks' peers and texts).
# Runs apt-get only when a package is missing; uses sudo when not root.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6test6 qt6-translations-l10n
    libpcre2-dev libicu-dev
    libopencc-dev libopencc-data
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-wqy-microhei
    xvfb xauth x11-utils
    openbox xdotool
    time
    # the archive tests: libzip, and convmv as the reference for mended names
    libzip-dev convmv
    qt6-svg-dev
    # checking the installed files and building the Debian package
    desktop-file-utils appstream dpkg-dev file bash-completion man-db
    # the EPUB book: libzip and zlib, and epubcheck (with a Java runtime) for its test
    libzip-dev zlib1g-dev epubcheck default-jre-headless
    # what the program opens links and folders with (the tests use a stand-in)
    xdg-utils
    # the fuzzing build
    clang libclang-rt-14-dev
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    run=()
elif command -v sudo >/dev/null 2>&1; then
    run=(sudo)
else
    echo "install-deps: these packages are missing and neither root nor sudo is available:" >&2
    echo "  ${missing[*]}" >&2
    echo "install them with: apt-get install ${missing[*]}" >&2
    exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${run[@]}" apt-get update -q
"${run[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
