#!/usr/bin/env bash
# Builds and starts a program: ./scripts/start.sh [duolex|trilex] (default duolex).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
exec ./build/tools/cwnmr "${1:-duolex}"
