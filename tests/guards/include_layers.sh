#!/usr/bin/env bash
# Calls go down: shell/ -> session/ -> the subsystems -> platform/. Fails when
# a subsystem includes session/ or shell/, when render/ includes sound/ (a
# layer draws; it does not run the music), or when code outside session/
# reaches the session's state (the window goes through the session's own
# calls, the layers through their Scene).
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/../.." && pwd)}"
cd "$root"

report() {
  local title="$1" found="$2"
  [ -z "$found" ] && return 0
  echo "$title"
  printf '%s\n' "$found" | sed 's/^/  /'
  status=1
}

status=0
report "subsystems that include the session or the shell:" "$(
  grep -rHnE '^#include "(session|shell)/' src/platform src/lyrics src/config src/sound \
    src/render src/input || true
)"
report "render/ files that include sound/:" "$(grep -rHnE '^#include "sound/' src/render || true)"
report "code outside session/ that reaches the session's state:" "$(
  grep -rHnE 'session_state\.h|\bSessionState\b' src --include='*.h' --include='*.cpp' |
    grep -v '^src/session/' || true
)"
[ $status -eq 0 ] && echo "includes go down the layers"
exit $status
