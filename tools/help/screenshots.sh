#!/bin/sh
# Redraws the pictures of the help pages (resources/Help/img) from the program's real windows under
# a virtual X display, and the viewer on the main window's page into docs/screenshots.
# Usage: tools/help/screenshots.sh [BUILD_FOLDER]   (default build-test; needs xvfb-run)
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build-test}
cmake --build "$build" --target help_shots contivo contivo_resources Guidora
QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s "-screen 0 1280x900x24" \
  "$build/tests/help_shots" "$here/resources/Help/img" "$here/docs/screenshots"
