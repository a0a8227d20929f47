#!/usr/bin/env bash
# Installs the built program into a scratch prefix as `cmake --install` does for a user, then checks
# that the tree holds the program, its desktop entry, metainfo and icons, nothing else, and that the
# desktop's own validators accept the entry and the metainfo.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(
  bin/jinnanghe
  bin/jinnanghe-cli
  share/applications/org.jinnanghe.Jinnanghe.desktop
  share/metainfo/org.jinnanghe.Jinnanghe.metainfo.xml
  share/icons/hicolor/scalable/apps/jinnanghe.svg
)
# The chart's library, in the program's folder of the library directory.
chart=$(cd "$prefix" && find . -path '*/jinnanghe/libjnh_biorhythm_view.so' | sed 's|^\./||')
[[ -n "$chart" ]] || { echo "not installed: the chart's library"; exit 1; }
expected+=("$chart")
for size in 16 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/jinnanghe.png")
done
for file in "${expected[@]}"; do
  [[ -f "$prefix/$file" ]] || { echo "not installed: $file"; exit 1; }
done
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
if [[ "$installed" != "$wanted" ]]; then
  echo "installed files differ from the expected ones:"
  diff <(echo "$wanted") <(echo "$installed") || true
  exit 1
fi
[[ -x "$prefix/bin/jinnanghe" ]] || { echo "the program is not executable"; exit 1; }
# The command line's own executable loads no window library (D-Bus it does load: the sync's password
# is kept in the desktop's secret store, which answers over the session bus).
if ldd "$prefix/bin/jinnanghe-cli" | grep -E "libQt6(Widgets|Gui|Charts|OpenGL)"; then
  echo "jinnanghe-cli loads a window library"; exit 1
fi
# Nor does the program itself until a chart is shown.
if ldd "$prefix/bin/jinnanghe" | grep -E "libQt6(Charts|OpenGL)"; then
  echo "jinnanghe loads Qt Charts at start"; exit 1
fi
"$prefix/bin/jinnanghe-cli" --version | grep -q "锦囊盒" || { echo "jinnanghe-cli --version says nothing"; exit 1; }
for size in 16 256; do
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  read -r -a dims <<<"$(od -An -tu1 -j16 -N8 "$prefix/share/icons/hicolor/${size}x${size}/apps/jinnanghe.png")"
  width=$(( (dims[2] << 8) + dims[3] )); height=$(( (dims[6] << 8) + dims[7] ))
  [[ $width == "$size" && $height == "$size" ]] || { echo "the ${size} px icon is ${width}x${height}"; exit 1; }
done

desktop-file-validate "$prefix/share/applications/org.jinnanghe.Jinnanghe.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.jinnanghe.Jinnanghe.metainfo.xml"
grep -qx 'Name=锦囊盒' "$prefix/share/applications/org.jinnanghe.Jinnanghe.desktop"
grep -qx 'StartupWMClass=jinnanghe' "$prefix/share/applications/org.jinnanghe.Jinnanghe.desktop"
echo "installed tree and desktop files are sound"
