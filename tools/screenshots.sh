#!/usr/bin/env bash
# The README's screenshots: builds the program, its sign-in module and the
# stand-in in build/release, then walks the guided tour (e2e/ui/tour.py) in a
# private desktop session and saves every screen and its index into OUT.
#
#   tools/screenshots.sh [OUT]        (default docs/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/screenshots}")

./run setup
cmake --preset release >/dev/null
cmake --build --preset release --target tolvena tolvena_signin tolvena-standin
exec e2e/ui/ui_session.sh /usr/bin/python3 e2e/ui/tour.py \
  --app build/release/app/tolvena --standin build/release/standin/tolvena-standin \
  --out "$out"
