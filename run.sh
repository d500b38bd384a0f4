#!/usr/bin/env bash
# ./run.sh TOOL: installs what is missing, builds, and starts TOOL.
set -euo pipefail
source "$(dirname "$0")/scripts_common.sh"

tool="${1:-}"
known=" ${KIT_TOOLS[*]} "
if [ -z "$tool" ] || [[ "$known" != *" $tool "* ]]; then
  echo "usage: ./run.sh TOOL" >&2
  echo "TOOL is one of: ${KIT_TOOLS[*]}" >&2
  [ -n "$tool" ] && echo "unknown tool: $tool" >&2
  exit 64
fi
shift

kit_install_packages
kit_build build -DKIT_WARNINGS_AS_ERRORS=ON
exec "$KIT_ROOT/build/bin/$tool" "$@"
