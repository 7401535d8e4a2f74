#!/usr/bin/env bash
# Renders the widget pictures of docs/widgets.md from the example snapshots beside this script,
# with kavro-store playing the host app and kavro-widgets render drawing each widget.
# Usage: docs/widgets/render-examples.sh [BUILD_DIR]   (default: build/default)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build/default}" && pwd)"
store="$build/tools/kavro-store/kavro-store"
widgets="$build/hosts/widgets/kavro-widgets"

XDG_DATA_HOME="$(mktemp -d)"
export XDG_DATA_HOME
trap 'rm -rf "$XDG_DATA_HOME"' EXIT
"$store" provision >/dev/null

render() {  # SNAPSHOT KIND FAMILY NAME
    "$store" publish "$here/examples/$1.json" >/dev/null
    "$widgets" render --kind "$2" --family "$3" --out "$here/$4.png"
}

for lang in zh en; do
    for family in small medium; do
        render "day-$lang" schedule "$family" "schedule-$family-$lang"
        render "empty-$lang" schedule "$family" "schedule-$family-empty-$lang"
        render "day-$lang" tasks "$family" "tasks-$family-$lang"
        render "empty-$lang" tasks "$family" "tasks-$family-empty-$lang"
        render "day-$lang" habits "$family" "habits-$family-$lang"
    done
done
render empty-en habits medium habits-medium-empty-en
# Long titles, times with AM/PM or 上午, four-digit minutes, mixed scripts and emoji.
render long-en schedule small schedule-small-long-en
render long-zh schedule medium schedule-medium-long-zh
render long-zh habits small habits-small-long-zh
render mixed-zh tasks medium tasks-medium-mixed-zh
