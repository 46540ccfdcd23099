#!/usr/bin/env bash
# The packages as their users get them. The Windows archive: its sums match its
# files and name every one, it holds the build's twelve plug-ins, each still a
# proper plug-in with its PiPL and version resource, and its qzfx.exe renders
# under wine with the plug-ins beside it. The Debian package: extracted, its qzfx
# finds its own plug-ins without QZ_PLUGIN_PATH. Both render the frames the build
# tree's qzfx renders, byte for byte. The OpenFX bundle of each, where its
# package puts it, passes the OpenFX tests of its build (declarations, and the
# pixels against qzfx) through the tests' own host. The handbook: in the archive
# as Docs (named in the README and the install note, the README the
# compositors' and not the developers'), in the Debian package under
# /usr/share/doc/qz-effects/html, each the handbook its build made, whose pages
# the build's own tests checked.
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

# Two frames that every effect renders into: a chain of all but CustomMask,
# which draws a silhouette and so would leave the others little to show, and
# CustomMask alone. BandingReducer's dither is random by design (seeds taken in
# whatever order its workers start), so it runs with dither strength 0, the
# setting that renders the same every time.
chain=()
effects=0
while read -r short _; do
  effects=$((effects + 1))
  case $short in
    CustomMask) ;;
    BandingReducer) chain+=(--effect "$short" --set 4=0) ;;
    *) chain+=(--effect "$short") ;;
  esac
done < <("$build/cli/qzfx" list)
[ "$effects" -eq 12 ] || fail "the build tree lists $effects effects, not 12"
# render NAME QZFX...: the two frames, as NAME-chain.png and NAME-mask.png.
render() {
  local name=$1
  shift
  "$@" render artwork.png "$name-chain.png" "${chain[@]}" --quiet
  "$@" render CustomMask artwork.png "$name-mask.png" --quiet
}
same_as_build() { cmp "expected-chain.png" "$1-chain.png" && cmp "expected-mask.png" "$1-mask.png"; }
cp "$root/samples/artwork.png" "$work/artwork.png"
cd "$work"
render expected "$build/cli/qzfx"

echo "--- $zip"
mkdir zip
(cd zip && cmake -E tar xf "$zip")
(cd zip && sha256sum --quiet --strict -c SHA256SUMS.txt) || fail "sums do not match the files"
diff <(cd zip && find . -type f ! -path ./SHA256SUMS.txt -printf '%P\n' | sort) \
     <(sed 's/^[0-9a-f]\{64\}  //' zip/SHA256SUMS.txt | sort) || fail "SHA256SUMS.txt does not list every file"
diff <(ls "zip/Plug-ins/QZ Effects") <(cd "$win64/plugins" && ls -- *.aex) || fail "not the build's plug-ins"
[ -s zip/INSTALL.txt ] && [ -s zip/LICENSE.txt ] || fail "INSTALL.txt or LICENSE.txt missing"
grep -q -- "-+-QZ Effects-+-" zip/INSTALL.txt || fail "the install note does not name the effects' category"
[ -f zip/Docs/index.html ] && [ -f zip/Docs/en/index.html ] && [ -f zip/Docs/ja/index.html ] || fail "no handbook in Docs"
# The Windows build's handbook, its pictures rendered by qzfx.exe: pages as the
# Linux build makes them, and the same pictures.
diff <(cd zip/Docs && find . -type f | sort) <(cd "$win64/handbook" && find . -type f | sort) \
  || fail "Docs is not the Windows build's handbook"
diff -r -x '*.png' zip/Docs "$build/handbook" || fail "the archive's handbook pages are not the ones the build tree's tests checked"
# Byte for byte but BandingReducer's, whose dither differs from render to render.
for png in zip/Docs/pictures/*.png; do
  case ${png##*/} in bandingreducer-*) continue ;; esac
  cmp "$png" "$build/handbook/pictures/${png##*/}" || fail "the archive's $png is not the build tree's"
done
for note in INSTALL.txt README.txt; do
  grep -q 'Docs\\index\.html' "zip/$note" || fail "$note does not name the handbook, Docs\\index.html"
done
[ ! -e zip/README.md ] || fail "the archive holds the developers' README.md"
! grep -qE 'apt-get|tools/|cmake|Debian' zip/README.txt || fail "README.txt holds the developers' commands"
grep -q 'OFX.Plugins' zip/README.txt && grep -q 'qzfx.exe' zip/README.txt || fail "README.txt does not say how to install and what qzfx.exe is"
# The form the plug-ins were built to declare (QZ_THREADED_RENDERING, on unless set off).
threaded=1
grep -qiE '^QZ_THREADED_RENDERING:BOOL=(OFF|0|FALSE|NO)$' "$win64/CMakeCache.txt" && threaded=0
ofx_win=zip/OFX/QZEffects.ofx.bundle
[ -f "$ofx_win/Contents/Win64/QZEffects.ofx" ] || fail "no OpenFX bundle at $ofx_win"
grep -q 'OFX.Plugins' zip/INSTALL.txt || fail "the install note does not name the standard OpenFX folder"
pe_args=(--version "$version" --threaded-rendering "$threaded" --program zip/qzfx.exe --ofx "$ofx_win/Contents/Win64/QZEffects.ofx")
for aex in "zip/Plug-ins/QZ Effects"/*.aex; do
  name=$(basename "$aex" .aex)
  pe_args+=("$aex" "$(find "$win64/effects" -name "${name}_pipl.rc" -print -quit)"
            "$(find "$win64/effects" -name "${name}_params.rc" -print -quit)")
done
python3 "$root/tools/check_pe.py" "${pe_args[@]}"
render windows env QZ_WINEPREFIX="$win64/.wine" "$root/cmake/wine-run.sh" zip/qzfx.exe
same_as_build windows || fail "qzfx.exe from the archive renders other frames"
for t in ofx_params_test ofx_render_test; do
  env QZ_OFX_BUNDLE="$ofx_win" QZ_WINEPREFIX="$win64/.wine" "$root/cmake/wine-run.sh" "$win64/tests/$t.exe" \
      --gtest_brief=1 || fail "the archive's OpenFX bundle fails $t"
done

echo "--- $deb"
dpkg-deb -x "$deb" deb
[ -f deb/usr/share/doc/qz-effects/html/index.html ] || fail "no handbook in /usr/share/doc/qz-effects/html"
diff -r deb/usr/share/doc/qz-effects/html "$build/handbook" || fail "the Debian package's handbook is not the build tree's"
render linux deb/usr/bin/qzfx
same_as_build linux || fail "qzfx from the Debian package renders other frames"
ofx_linux=deb/usr/OFX/Plugins/QZEffects.ofx.bundle
[ -f "$ofx_linux/Contents/Linux-x86-64/QZEffects.ofx" ] || fail "no OpenFX bundle at $ofx_linux"
for t in ofx_params_test ofx_render_test; do
  QZ_OFX_BUNDLE="$ofx_linux" "$build/tests/$t" --gtest_brief=1 || fail "the Debian package's OpenFX bundle fails $t"
done
# The man page: made for users of the installed qzfx, with every section and
# every option of render and farm slurm as the program itself lists them.
man=deb/usr/share/man/man1/qzfx.1.gz
[ -f "$man" ] || fail "no man page at $man"
page=$(zcat "$man")
for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "RENDER FARM"; do
  grep -qx "\.SH $heading" <<<"$page" || fail "the man page has no $heading section"
done
! grep -q 'build/\|tools/\|tests/' <<<"$page" || fail "the man page names files of the build tree: $(grep -o '[a-z]*/[^ ]*' <<<"$page" | grep 'build/\|tools/\|tests/' | head -n 3)"
for command in render "farm slurm"; do
  # Each option line of the usage ("  --name VALUE   help"), as the page must name it.
  while read -r option; do
    grep -qF -- "\fB$(sed 's/-/\\-/g' <<<"$option")\fR" <<<"$page" || fail "the man page lacks qzfx $command's $option"
  done < <(deb/usr/bin/qzfx $command --help | sed -n 's/^  \(\(-[a-z], \)\?--[a-z-]*\( [^ ]*\)\?\) .*/\1/p')
done
deb/usr/bin/qzfx --version | grep -qx "qzfx $version\( (commit [0-9a-f]*\(-dirty\)\?)\)\?" || fail "--version: $(deb/usr/bin/qzfx --version)"
echo "packages: all checks passed"
