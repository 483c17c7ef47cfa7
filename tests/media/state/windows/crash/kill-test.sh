#!/usr/bin/env bash
# Kills crash_writer.exe (kill -9 on its Wine process) at random moments
# while it rewrites a save, KILLS times in all, taking the atomic writer,
# the cartridge-save writer thread and the save-state writer thread in
# turn. After every kill the save must hold exactly the old or the new
# content, the leftover temporary files must be only the writer's own
# "<name>.tmp-<16 hex digits>" names, and the next start must write again
# (its first write is awaited before the next kill).
#
#   kill-test.sh CRASH_WRITER_EXE WORK_FOLDER [KILLS]
set -uo pipefail

exe="$1"
work="$2"
kills="${3:-200}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../../../.." && pwd)"
wine_run="$root/scripts/wine-run"

rm -rf "$work"
mkdir -p "$work/atomic"
winpath() { local p="${1//\//\\}"; echo "Z:$p"; }
wfolder="$(winpath "$work")"

# One wineserver for all the runs, ending by itself 10 s after the last.
# The prefix scripts/wine-run uses: the tests' own unless one is named.
# shellcheck source=../../../../../scripts/wine-session.sh
. "$root/scripts/wine-session.sh"
export WINEPREFIX="${ZORV_WINEPREFIX:-$(zorv_prefix test)}"
# Wine's own error lines stay on, so that a start Wine fails says why.
export WINEDEBUG="${WINEDEBUG:-fixme-all}"
wineserver -p 10 </dev/null >/dev/null 2>&1

if ! "$wine_run" "$exe" prepare "$wfolder" </dev/null >"$work/prepare.log" 2>&1; then
  echo "kill test: prepare failed"; cat "$work/prepare.log"; exit 1
fi

game="10171e252c333a41484f565d646b727980878e959ca3aab1b8bfc6cdd4dbe2e9"  # the program's game identity
declare -A target=(
  [atomic]="$work/atomic/target.bin"
  [sram]="$work/sram/save/$game.sav"
  [state]="$work/state/save/$game.0.rts"
)
modes=(atomic sram state)
torn=0
failed=0
started_at=$SECONDS
restarts=0
for ((i = 0; i < kills; ++i)); do
  mode="${modes[i % 3]}"
  # Start the writer and wait for its first completed write (at most 60 s).
  # A start that ends before writing without a word from the writer is a
  # failed Wine start: it is tried again, at most twice in a row.
  for ((attempt = 0; attempt < 3; ++attempt)); do
    rm -f "$work/$mode.started"
    "$wine_run" "$exe" run "$mode" "$wfolder" </dev/null >/dev/null 2>"$work/run.err" &
    pid=$!
    for ((t = 0; t < 3000; ++t)); do
      [ -e "$work/$mode.started" ] && break
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      sleep 0.02
    done
    [ -e "$work/$mode.started" ] && break
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=$?
    if grep -q 'crash_writer:' "$work/run.err"; then break; fi
    echo "kill test: run $i ($mode): Wine ended the writer before its first write (exit status $status); starting again"
    sed 's/^/  /' "$work/run.err"
    restarts=$((restarts + 1))
  done
  if [ ! -e "$work/$mode.started" ]; then
    echo "kill test: run $i ($mode) did not write after a start"; cat "$work/run.err"
    failed=1
    break
  fi
  sleep "0.$(printf '%03d' $((RANDOM % 300)))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  file="${target[$mode]}"
  if ! cmp -s "$file" "$work/expected/$mode-a" && ! cmp -s "$file" "$work/expected/$mode-b"; then
    torn=$((torn + 1))
    cp "$file" "$work/torn-$i-$mode" 2>/dev/null
    echo "kill test: run $i ($mode): the save is neither the old nor the new content"
  fi
done
elapsed=$((SECONDS - started_at))

# What the kills left beside the saves: only the writer's temporary names.
leftovers=0
strays=0
per_mode=""
for mode in "${modes[@]}"; do
  before=$leftovers
  folder="$(dirname "${target[$mode]}")"
  name="$(basename "${target[$mode]}")"
  for f in "$folder"/*; do
    [ -e "$f" ] || continue
    base="$(basename "$f")"
    [ "$base" = "$name" ] && continue
    if [[ "$base" =~ ^${name//./\\.}\.tmp-[0-9a-f]{16}$ ]]; then
      leftovers=$((leftovers + 1))
    else
      strays=$((strays + 1))
      echo "kill test: unexpected file $f"
    fi
  done
  per_mode="$per_mode${per_mode:+, }$mode $((leftovers - before))"
done

echo "kill test: $i kills in ${elapsed}s, $torn torn saves, $leftovers temporary files left by killed writes ($per_mode), $strays other files, $restarts failed Wine starts"
if [ "$failed" -eq 0 ] && [ "$torn" -eq 0 ] && [ "$strays" -eq 0 ] && [ "$i" -eq "$kills" ]; then
  rm -rf "$work"
  exit 0
fi
echo "kill test: the files are kept in $work"
exit 1
