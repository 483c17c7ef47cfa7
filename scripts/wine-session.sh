# Sourced by scripts/run, scripts/test, scripts/wine-run and
# scripts/wine-prefix (with $root set to the project root): the Wine prefix
# of each kind of run, the lock that keeps two runs of one kind out of one
# prefix, and a private Xvfb display.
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

# Starts Xvfb on the first free display number of a range; sets xvfb_pid
# and xvfb_display.
start_xvfb() {  # first last
  local n
  xvfb_pid=""
  xvfb_display=""
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 </dev/null 9>&- &
      xvfb_pid=$!
      for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X$n" ] && break
        sleep 0.1
      done
      # Another run may have taken the same number a moment before.
      if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
        xvfb_display=":$n"
        return 0
      fi
      kill "$xvfb_pid" >/dev/null 2>&1
      xvfb_pid=""
    fi
  done
  return 1
}
