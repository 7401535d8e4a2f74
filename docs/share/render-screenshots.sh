#!/bin/sh
# Draws the composer screenshots of docs/share.md again after a build:
#   docs/share/render-screenshots.sh build/default
# Offscreen, at scale 2, over a temporary store of its own.
set -eu
build=${1:?usage: render-screenshots.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 "$build/tests/interface/render_composer" "$here"
