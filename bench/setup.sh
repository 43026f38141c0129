#!/usr/bin/env bash
# Installs what bench/run.sh uses beyond the build's own tools: the Rust compiler and cargo, and
# the csv crate as Debian packages it (its sources under /usr/share/cargo/registry, so that cargo
# builds offline). The tests and CI do not need them.
set -euo pipefail
packages=(cargo librust-csv-dev gcc python3 time util-linux)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
