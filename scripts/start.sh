#!/usr/bin/env bash
# Builds and starts a desktop program: ./scripts/start.sh [duolex|trilex|polylex]
# (default duolex).
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-duolex}"
case "$program" in
  duolex | trilex | polylex) ;;
  *)
    echo "usage: $0 [duolex|trilex|polylex]" >&2
    exit 2
    ;;
esac
./scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "$program needs a display; without one, try: xvfb-run -a $0 $program" >&2
fi
exec "./build/app/$program"
