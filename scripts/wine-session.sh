# Sourced by scripts/run, scripts/test, scripts/wine-run and
# scripts/wine-prefix (with $root set to the project root): the Wine prefix
# of each kind of run, the lock that keeps two runs of one kind out of one
# prefix, the end of what a killed run left in its prefix, the lock of the
# clone's build folders, and a private Xvfb display.
#
# Every prefix has its own wineserver. A Wine program sees the windows of
# the programs of its own wineserver only (whatever X display they draw on),
# and `wineserver -k` ends only those, so a run of one kind can neither
# drive nor end a Zorv of another:
#   player    build/wine-prefix           scripts/run (a player's game)
#   headless  build/wine-prefix-headless  scripts/run --headless
#   test      build/wine-prefix-test      scripts/test, and scripts/wine-run
#                                         when no prefix is named (test
#                                         programs run by hand)
# The end-to-end test of this separation keeps a fourth one,
# build/wine-prefix-test-player, standing for the player's.

zorv_prefix() {  # kind
  case "$1" in
    player) echo "$root/build/wine-prefix" ;;
    headless) echo "$root/build/wine-prefix-headless" ;;
    test) echo "$root/build/wine-prefix-test" ;;
    *) echo "zorv_prefix: unknown kind $1" >&2; return 1 ;;
  esac
}

# Takes the lock of a prefix (the file PREFIX.lock beside it) on file
# descriptor 9 for as long as this shell runs. With "wait" a second run
# waits for the first to end; with "refuse" it answers 1 at once. Programs
# that outlive their command (a wineserver, Xvfb) are started with 9>&- so
# that the lock ends with the shell that took it.
lock_prefix() {  # prefix wait|refuse who
  mkdir -p "$(dirname "$1")"
  exec 9>>"$1.lock"
  flock -n 9 && return 0
  [ "$2" = refuse ] && return 1
  echo "== another $3 of this clone is using $1: waiting for it to end"
  flock 9
}

# The set-up log of a prefix: PREFIX.log beside it, begun afresh by each
# scripts/wine-prefix, with the output of every Wine step of the prefix's
# set-up (Wine's own lines included) under a line naming the step.
prefix_log() {  # prefix
  echo "$1.log"
}

# Runs one step of a prefix's set-up with its output in the prefix's log.
# When it fails, says on stderr which step failed, with what exit status,
# and the end of what it wrote.
prefix_step() {  # who prefix what command...
  local who="$1" log what="$3" start status
  log="$(prefix_log "$2")"
  shift 3
  # The command as a shell would take it, each argument quoted.
  echo "-- $what: ${*@Q}" >>"$log"
  start="$(stat -c %s "$log")"
  "$@" >>"$log" 2>&1 </dev/null 9>&- 8>&-
  status=$?
  echo "-- exit status $status" >>"$log"
  [ "$status" -eq 0 ] && return 0
  echo "$who: $what failed with exit status $status; the end of its output ($log):" >&2
  tail -c +"$((start + 1))" "$log" | grep -v '^-- exit status ' | tail -n 20 | sed 's/^/  | /' | grep . >&2 ||
    echo "  (it wrote nothing)" >&2
  return "$status"
}

# Ends every Wine program of a prefix and its Wine server. Called by a run
# that holds the prefix's lock, before it needs the prefix: whatever still
# runs there then was left by a run of the same kind that was killed. A
# server started with -p (scripts/test) outlives its run for good, and
# scripts/wine-prefix, which waits for the server to end, would wait
# forever. `wineserver -k` reaches only the programs of this prefix's server.
end_prefix_programs() {  # prefix
  [ -d "$1" ] || return 0
  WINEPREFIX="$1" wineserver -k >/dev/null 2>&1 </dev/null 9>&- 8>&-
  return 0
}

# One configure and build at a time in the clone's build folders: the lock
# file build/build.lock on file descriptor 8, taken by scripts/test and
# scripts/run for their builds only, never while they run. A player's build
# waits at most for a test run's build to end, never for the test run.
lock_builds() {  # who
  mkdir -p "$root/build"
  exec 8>>"$root/build/build.lock"
  flock -n 8 && return 0
  echo "== another scripts/test or scripts/run of this clone is building: $1 waits for it to end"
  flock 8
}

unlock_builds() {
  flock -u 8
  exec 8>&-
}

# Whether an X display number is taken: its lock file (/tmp/.X<n>-lock,
# which holds the X server's process id) names a process that exists or
# cannot be read, or there is its socket and no lock file. A lock file whose
# process is gone was left by a killed X server: that number is free, and
# the X server started on it replaces the stale lock file and socket itself,
# under its own lock and after checking again that the process is gone.
display_taken() {  # number
  local lock="/tmp/.X$1-lock" pid
  if [ ! -e "$lock" ]; then
    [ -e "/tmp/.X11-unix/X$1" ]
    return
  fi
  pid="$(tr -d ' \n' <"$lock" 2>/dev/null)"
  case "$pid" in ''|*[!0-9]*) return 0 ;; esac
  [ -e "/proc/$pid" ]
}

# Starts Xvfb on the first free display number of a range; sets xvfb_pid
# and xvfb_display. When none starts, xvfb_failure says why.
start_xvfb() {  # first last
  local n output
  xvfb_pid=""
  xvfb_display=""
  xvfb_failure="every display number from $1 to $2 is taken"
  output="$(mktemp)"
  for n in $(seq "$1" "$2"); do
    display_taken "$n" && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$output" 2>&1 </dev/null 9>&- 8>&- &
    xvfb_pid=$!
    # Ready once it answers (a stale socket is there before it listens).
    for _ in $(seq 1 50); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      xdpyinfo -display ":$n" >/dev/null 2>&1 && break
      sleep 0.1
    done
    # Another run may have taken the same number a moment before: then its
    # server holds the lock file and this one ends.
    if kill -0 "$xvfb_pid" 2>/dev/null && [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb_pid" ] &&
       xdpyinfo -display ":$n" >/dev/null 2>&1; then
      xvfb_display=":$n"
      rm -f "$output"
      return 0
    fi
    kill "$xvfb_pid" >/dev/null 2>&1
    xvfb_failure="the last Xvfb tried, on :$n, did not answer; its output: $(tail -n 5 "$output" | paste -sd ' ')"
    xvfb_pid=""
  done
  rm -f "$output"
  return 1
}
