#!/usr/bin/env bash
# Renders samples/artwork.png through every effect qzfx finds and writes
# out/samples/index.html with input and output side by side. An effect's
# settings come from effects/<name>/demo.args when it exists: one
# "--set KEY=VALUE" per line; blank lines and lines starting with # are skipped.
#
#   tools/render_samples.sh [BUILD_DIR [OUT_DIR]]
#   (defaults: build/default, out/samples)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/default}" && pwd)
qzfx=$build/cli/qzfx
out=${2:-$root/out/samples}
[ -x "$qzfx" ] || { echo "render_samples: no qzfx in $build/cli (build first)" >&2; exit 1; }

mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.err "$out"/index.html
cp "$root/samples/artwork.png" "$out/artwork.png"

html() { printf '%s' "$1" | sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g'; }

sections=""
failures=0
count=0
while read -r short name _; do
  [ -n "$short" ] || continue
  args=()
  settings=""
  # Parameter names by index, so settings given by index read as names too.
  declare -A names=()
  while IFS=$'\t' read -r index group pname _; do
    [[ $index =~ ^[0-9]+$ ]] || continue
    [ "$group" = "-" ] && names[$index]=$pname || names[$index]="$group/$pname"
  done < <("$qzfx" params "$short" </dev/null | sed -E 's/  +/\t/g')
  demo=$root/effects/${short,,}/demo.args
  if [ -f "$demo" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      line=${line%$'\r'}
      [[ -z "${line// /}" || $line =~ ^[[:space:]]*# ]] && continue
      if [[ $line =~ ^[[:space:]]*--set[[:space:]]+(.+[^[:space:]])[[:space:]]*$ ]]; then
        setting=${BASH_REMATCH[1]}
        args+=(--set "$setting")
        key=${setting%%=*}
        label=""
        if [[ $key =~ ^[0-9]+$ && -n "${names[$key]:-}" ]]; then
          label=" <small>($(html "${names[$key]}"))</small>"
        fi
        settings+="<li><code>$(html "$setting")</code>$label</li>"
      else
        echo "render_samples: $demo: not a --set line: $line" >&2
        exit 1
      fi
    done <"$demo"
  fi
  [ -n "$settings" ] || settings="<li>defaults</li>"
  count=$((count + 1))
  if "$qzfx" render "$short" "$out/artwork.png" "$out/$short.png" "${args[@]}" </dev/null 2>"$out/$short.err"; then
    echo "render_samples: $short"
    result="<figure class=\"checker\"><img src=\"$short.png\" alt=\"$short output\"><figcaption>output</figcaption></figure>"
    rm -f "$out/$short.err"
  else
    failures=$((failures + 1))
    echo "render_samples: $short FAILED: $(cat "$out/$short.err")" >&2
    result="<figure class=\"failed\"><pre>$(html "$(cat "$out/$short.err")")</pre><figcaption>render failed</figcaption></figure>"
  fi
  sections+="
<section>
  <h2>$(html "$short") <small>$(html "$name")</small></h2>
  <ul class=\"settings\">$settings</ul>
  <div class=\"pair\">
    <figure class=\"checker\"><img src=\"artwork.png\" alt=\"input\"><figcaption>input</figcaption></figure>
    $result
  </div>
</section>"
done < <("$qzfx" list)

cat >"$out/index.html" <<HTML
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>QZ Effects: samples</title>
<style>
  body { font-family: sans-serif; margin: 1.5em; background: #f4f4f4; color: #222; }
  h1 { margin-top: 0; }
  h2 { margin: 0 0 .3em; }
  h2 small { font-weight: normal; color: #777; font-size: .6em; }
  section { background: #fff; padding: 1em; margin-bottom: 1.5em; border-radius: 6px; box-shadow: 0 1px 3px #0002; }
  .settings { margin: 0 0 .8em; padding-left: 1.2em; }
  .pair { display: grid; grid-template-columns: repeat(2, minmax(0, 640px)); gap: 1em; }
  figure { margin: 0; }
  figure img { display: block; width: 100%; height: auto; }
  figcaption { font-size: .85em; color: #555; padding: .2em .4em; background: #fff; }
  .checker {
    background-color: #fff;
    background-image: linear-gradient(45deg, #ccc 25%, transparent 25%), linear-gradient(-45deg, #ccc 25%, transparent 25%),
                      linear-gradient(45deg, transparent 75%, #ccc 75%), linear-gradient(-45deg, transparent 75%, #ccc 75%);
    background-size: 16px 16px;
    background-position: 0 0, 0 8px, 8px -8px, -8px 0;
  }
  .failed pre { color: #a00; white-space: pre-wrap; max-width: 40em; }
</style>
</head>
<body>
<h1>QZ Effects: samples</h1>
<p>The sample artwork rendered through each effect by <code>qzfx</code>; the checkerboard shows through transparent pixels.</p>
$sections
</body>
</html>
HTML

echo "render_samples: $count effect(s), $failures failed; page: $out/index.html"
[ "$failures" -eq 0 ]
