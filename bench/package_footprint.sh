#!/usr/bin/env bash
# What installing each of our two packages costs a clean Debian 12 system: how many packages
# `apt-get install ./PACKAGE.deb` adds, their download size and their installed size, without
# and with the recommended packages; printed as the last two cells of the README's table of
# packages, which it then looks for in README.md, so the README's figures stay true.
#   bench/package_footprint.sh [BUILD]        (default build-pkg; make the packages first, e.g.
#                                              with scripts/check-package)
#   | `tlm-decoder-headless` | ... | 1.0 MB | 17 packages: 16.8 MB to download, 62.5 MB installed (26, 20.4 MB, 87.7 MB with the recommended packages) |
#   README.md: the row of tlm-decoder-headless has these figures
# Exit status 1 when a row of README.md has other figures.
# The window's package counts the headless one it depends on. The clean system is the one
# debootstrap makes by default, worked out from this machine's apt
# lists without installing anything: every Essential package and every package of priority
# required or important, with what they depend on. apt-get then simulates the install against
# that as the only installed packages (Dir::State::status), so what this machine has installed
# does not count. Sizes are apt's Size and Installed-Size of the candidate versions, the .deb's
# own included; 1 MB is 10^6 bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-pkg}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

debs=("$build"/tlm-decoder-headless_*.deb "$build"/tlm-decoder_*.deb)
for deb in "${debs[@]}"; do
  [[ -f $deb ]] || { echo "package_footprint: no $deb; make the packages first" >&2; exit 1; }
done

# simulate STATUS ARGS...: the packages apt-get would install, one name a line.
simulate() {
  local status=$1
  shift
  apt-get -s -q -o Dir::State::status="$status" -o APT::Get::Show-Versions=false "$@" 2>/dev/null |
    awk '$1 == "Inst" {print $2}' | sort -u
}

# The base system: an empty status, then everything a default debootstrap installs.
: >"$work/empty"
apt-cache dumpavail | awk -v RS= -v ORS='\n\n' \
  '/\nEssential: yes/ || /\nPriority: (required|important)/' >"$work/base-avail"
mapfile -t base_names < <(awk '/^Package: / {print $2}' "$work/base-avail" | sort -u)
simulate "$work/empty" install --no-install-recommends "${base_names[@]}" >"$work/base"
# dpkg status stanzas for those, as installed.
apt-cache show --no-all-versions $(cat "$work/base") 2>/dev/null |
  awk -v RS= -v ORS='\n\n' '{sub(/\n/, "\nStatus: install ok installed\n"); print}' \
    >"$work/status"

# megabytes FIELD PACKAGES...: the sum of a size field (Size in bytes, Installed-Size in kB).
megabytes() {
  local field=$1
  shift
  ((${#@})) || { echo 0.0; return; }
  apt-cache show --no-all-versions "$@" 2>/dev/null |
    awk -v field="$field" '$1 == field ":" {sum += $2}
      END {printf "%.1f", field == "Size" ? sum / 1e6 : sum * 1024 / 1e6}'
}

echo "base system: ${#base_names[@]} required/important/Essential packages," \
  "$(wc -l <"$work/base") with their dependencies"
# The window's package needs the headless one of the same version, which no archive has: both
# .debs go to apt-get, and both count.
stale=0
for i in 0 1; do
  given=("${debs[@]:0:i+1}")
  package=$(dpkg-deb -f "${given[-1]}" Package)
  own=$(for deb in "${given[@]}"; do dpkg-deb -f "$deb" Package; done)
  own_size=0 own_installed=0
  for deb in "${given[@]}"; do
    own_size=$((own_size + $(stat -c %s "$deb")))
    own_installed=$((own_installed + $(dpkg-deb -f "$deb" Installed-Size)))
  done
  figures=()
  for mode in --no-install-recommends --install-recommends; do
    mapfile -t added < <(simulate "$work/status" install "$mode" $(realpath "${given[@]}") |
      grep -vxF "$own" || true)
    download=$(megabytes Size "${added[@]}")
    installed=$(megabytes Installed-Size "${added[@]}")
    figures+=("$(awk -v n="$((${#added[@]} + ${#given[@]}))" -v d="$download" -v i="$installed" \
      -v own="$own_size" -v owni="$own_installed" \
      'BEGIN { printf "%d %.1f %.1f", n, d + own / 1e6, i + owni * 1024 / 1e6 }')")
  done
  read -r count download installed <<<"${figures[0]}"
  read -r rcount rdownload rinstalled <<<"${figures[1]}"
  # The package's own .deb first.
  cells=$(printf '| %s MB | %d packages: %s MB to download, %s MB installed (%d, %s MB, %s MB with the recommended packages) |' \
    "$(awk -v size="$(stat -c %s "${given[-1]}")" 'BEGIN { printf "%.1f", size / 1e6 }')" \
    "$count" "$download" "$installed" "$rcount" "$rdownload" "$rinstalled")
  echo "| \`$package\` | ... $cells"
  if grep "^| \`$package\` |" README.md | grep -qF -- " $cells"; then
    echo "README.md: the row of $package has these figures"
  else
    echo "README.md: the row of $package has other figures: put these there"
    stale=1
  fi
done
exit "$stale"
