#!/usr/bin/env bash
# The packages as their users get them. The Windows archive: its sums match its
# files and name every one, it holds the build's twelve plug-ins, each still a
# proper plug-in with its PiPL and version resource, and its qzfx.exe renders
# under wine with the plug-ins beside it. The Debian package: extracted, its qzfx
# finds its own plug-ins without QZ_PLUGIN_PATH. Both render the frame the build
# tree's qzfx renders, byte for byte.
# Usage: package_test.sh SOURCE_DIR DEFAULT_BUILD_DIR VERSION
# Uses the packages in out/packages (tools/package.sh), making them if missing.
set -euo pipefail
root=$1
build=$2
version=$3
win64=$root/build/win64
zip=$root/out/packages/QZEffects-$version-win64.zip
deb=$root/out/packages/qz-effects_${version}_amd64.deb
if [ ! -f "$zip" ] || [ ! -f "$deb" ]; then
  "$root/tools/package.sh"
fi
unset QZ_PLUGIN_PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "packages: $*" >&2; exit 1; }

# One frame through every effect: the mask first, so that the effects after it
# have soft edges, gradients and colours to work on.
chain=(--effect CustomMask)
while read -r short _; do
  [ "$short" = CustomMask ] || chain+=(--effect "$short")
done < <("$build/cli/qzfx" list)
[ ${#chain[@]} -eq 24 ] || fail "the build tree lists $((${#chain[@]} / 2)) effects, not 12"
cp "$root/samples/artwork.png" "$work/artwork.png"
cd "$work"
"$build/cli/qzfx" render artwork.png expected.png "${chain[@]}" --quiet

echo "--- $zip"
mkdir zip
(cd zip && cmake -E tar xf "$zip")
(cd zip && sha256sum --quiet --strict -c SHA256SUMS.txt) || fail "sums do not match the files"
diff <(cd zip && find . -type f ! -path ./SHA256SUMS.txt -printf '%P\n' | sort) \
     <(sed 's/^[0-9a-f]\{64\}  //' zip/SHA256SUMS.txt | sort) || fail "SHA256SUMS.txt does not list every file"
diff <(ls "zip/Plug-ins/QZ Effects") <(cd "$win64/plugins" && ls -- *.aex) || fail "not the build's plug-ins"
[ -s zip/INSTALL.txt ] && [ -s zip/LICENSE.txt ] || fail "INSTALL.txt or LICENSE.txt missing"
grep -q -- "-+-QZ Effects-+-" zip/INSTALL.txt || fail "the install note does not name the effects' category"
pe_args=(--version "$version" --program zip/qzfx.exe)
for aex in "zip/Plug-ins/QZ Effects"/*.aex; do
  name=$(basename "$aex" .aex)
  pe_args+=("$aex" "$(find "$win64/effects" -name "${name}_pipl.rc" -print -quit)")
done
python3 "$root/tools/check_pe.py" "${pe_args[@]}"
QZ_WINEPREFIX="$win64/.wine" "$root/cmake/wine-run.sh" zip/qzfx.exe render artwork.png windows.png "${chain[@]}" --quiet
cmp expected.png windows.png || fail "qzfx.exe from the archive renders another frame"

echo "--- $deb"
dpkg-deb -x "$deb" deb
deb/usr/bin/qzfx render artwork.png linux.png "${chain[@]}" --quiet
cmp expected.png linux.png || fail "qzfx from the Debian package renders another frame"
deb/usr/bin/qzfx --version | grep -qx "qzfx $version\( (commit [0-9a-f]*\(-dirty\)\?)\)\?" || fail "--version: $(deb/usr/bin/qzfx --version)"
echo "packages: all checks passed"
