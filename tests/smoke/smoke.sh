#!/usr/bin/env bash
# The real-window smoke test. Starts the built program on a virtual X server (no window manager,
# so window geometry is the program's own) in a fresh folder, finds its window "Form1", checks its
# place and size, closes it as a window manager's close button does, and checks exit code 0; then
# once more without db1.mdb and in Traditional Chinese, where the error box (captioned with the
# application title) must come first and is answered with Enter before the main window shows. With the database it also clicks
# "Open" and waits for the box that announces the end of the fetch, and closes the window while
# rows are being fetched and while the count runs forever. It opens an Access file of our writer
# named on the command line (a name with blanks and non-ASCII letters, in another folder, with no
# db1.mdb where the program starts) through the reader helper, up to the completion box. Before
# any of it, with no display at all: --help, --version, a wrong command line (exit code 2, one
# line) and the start without a display (exit code 3, one line, no abort).
#
# Usage: smoke.sh GRIDLOADER MAKE-SAMPLE-DB WM-DELETE
# Exit code 77 means skipped (no Xvfb or xdotool). GL_SMOKE_SHOTS=DIR keeps screenshots there.
set -uo pipefail

gridloader=$1
makedb=$2
wmdelete=$3

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/gl-smoke.XXXXXX") || { echo "FAIL: no temporary folder"; exit 1; }
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# Qt's runtime folder, when the session has none, in the work folder rather than in /tmp.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$work/xdg-runtime" && export XDG_RUNTIME_DIR=$work/xdg-runtime
fi

fail() {
  echo "FAIL: $*"
  if [ -n "$app_pid" ] && ! kill -0 "$app_pid" 2>/dev/null; then
    wait "$app_pid"
    echo "(the program had ended, exit code $?)"
    app_pid=
  fi
  [ -s "$work/stderr" ] && { echo "--- program's stderr:"; cat "$work/stderr"; }
  exit 1
}

# 0. The command line, with no display: answered at once, one line on stderr for what goes wrong.
nodisplay() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=C.UTF-8 "$gridloader" "$@" >"$work/out" 2>"$work/err"
  code=$?
}
expect_one_line() {
  local what=$1 pattern=$2
  [ "$(wc -l <"$work/err")" = 1 ] && grep -Eq "$pattern" "$work/err" ||
    fail "$what: stderr is not the one line /$pattern/: $(cat "$work/err")"
}
nodisplay --help
[ "$code" = 0 ] || fail "--help: exit code $code"
head -n1 "$work/out" | grep -qx 'Usage: gridloader \[OPTION\]\.\.\. \[--\] \[FILE\]' || fail "--help printed: $(head -n3 "$work/out")"
[ -s "$work/err" ] && fail "--help wrote to stderr: $(cat "$work/err")"
# The user's language, from the session's locale, before any window: the help and a wrong command
# line in Traditional and Simplified Chinese, from the translations beside this program.
zh() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG=$1 \
    "$gridloader" "${@:2}" >"$work/out" 2>"$work/err"
  code=$?
}
zh zh_TW.UTF-8 --help
head -n1 "$work/out" | grep -qxF '用法：gridloader [選項]... [--] [檔案]' || fail "--help under zh_TW: $(head -n1 "$work/out")"
zh zh_CN.UTF-8 one.mdb two.mdb
[ "$code" = 2 ] || fail "two files under zh_CN: exit code $code, expected 2"
expect_one_line "two files under zh_CN" "^gridloader：多余的操作数 'two\.mdb'"
nodisplay --version
[ "$code" = 0 ] || fail "--version: exit code $code"
head -n1 "$work/out" | grep -Eqx 'gridloader [0-9]+\.[0-9]+\.[0-9]+' || fail "--version printed: $(head -n1 "$work/out")"
nodisplay one.mdb two.mdb
[ "$code" = 2 ] || fail "two files: exit code $code, expected 2"
expect_one_line "two files" "^gridloader: extra operand 'two\.mdb'"
nodisplay --frobnicate
[ "$code" = 2 ] || fail "an unknown option: exit code $code, expected 2"
expect_one_line "an unknown option" "^gridloader: unrecognized option '--frobnicate'"
nodisplay
[ "$code" = 3 ] || fail "without a display: exit code $code, expected 3"
expect_one_line "without a display" '^gridloader needs a graphical display; DISPLAY and WAYLAND_DISPLAY are not set$'
echo "ok: the command line and the start without a display"

# A virtual screen on a display number the server picks itself (free, and no race with others).
# -noreset: an X server starts over when its last client leaves, and refuses connections while it
# does; on a loaded machine the next start of the program fell into that moment.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb

# Prints the id of the visible window whose title matches the pattern, once there is one.
wait_window() {
  local pattern=$1 id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    kill -0 "$app_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

visible() {
  [ -n "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]
}

shot() {
  [ -n "${GL_SMOKE_SHOTS:-}" ] || return 0
  mkdir -p "$GL_SMOKE_SHOTS"
  import -window root "$GL_SMOKE_SHOTS/$1.png" 2>/dev/null || true
}

# Starts the program in $work/run with the given arguments.
start_program() {
  (cd "$work/run" && exec "$gridloader" "$@" 2>"$work/stderr") &
  app_pid=$!
}

# Waits for the program to end; its exit code goes to exit_code.
wait_exit() {
  for _ in $(seq 200); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after its window was closed"
  wait "$app_pid"
  exit_code=$?
  app_pid=
}

check_main_window() {
  local id=$1 geometry
  geometry=$(xdotool getwindowgeometry "$id") || fail "no geometry for window $id"
  echo "$geometry" | grep -q "Position: 192,107 " || fail "window not at 192,107: $geometry"
  echo "$geometry" | grep -q "Geometry: 688x453" || fail "inner area not 688x453: $geometry"
  # Its title bar reads Form1 alone; minimised, it goes by the application's title.
  if command -v xprop >/dev/null; then
    xprop -id "$id" _NET_WM_NAME | grep -q '= "Form1"$' || fail "title is not Form1: $(xprop -id "$id" _NET_WM_NAME)"
    xprop -id "$id" _NET_WM_ICON_NAME | grep -q '= "gridloader"$' ||
      fail "icon name is not gridloader: $(xprop -id "$id" _NET_WM_ICON_NAME)"
  fi
}

# Answers a box with Enter, as a user with the keyboard does.
press_enter_on() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  xdotool key Return
}

close_and_expect_0() {
  local id=$1
  "$wmdelete" "$id" || fail "could not ask window $id to close"
  wait_exit
  [ "$exit_code" = 0 ] || fail "exit code $exit_code, expected 0"
}

# Writes db1.mdb with the given view ($2) as the table, starts the program, presses "Open" and
# checks a second later that the program still runs; $1 names the table in messages.
press_open_over() {
  sqlite3 "$work/run/db1.mdb" "$2" || fail "could not write $1"
  start_program
  main=$(wait_window '^Form1$') || fail "no window Form1"
  xdotool mousemove --window "$main" 45 405 click 1
  sleep 1
  kill -0 "$app_pid" 2>/dev/null || fail "the program ended during the press over $1"
}

# Closes the main window, expects exit code 0, sets took to the milliseconds that took and removes
# db1.mdb.
close_timed() {
  local started
  started=$(date +%s%N)
  close_and_expect_0 "$main"
  took=$(( ($(date +%s%N) - started) / 1000000 ))
  rm -f "$work/run/db1.mdb"
}

# The program's thread other than its main one that is running and using the processor: the one
# that builds a row; empty when there is none.
busy_thread() {
  local pid=$1 task tid state before after
  for task in /proc/"$pid"/task/*; do
    tid=${task##*/}
    [ "$tid" = "$pid" ] && continue
    # Fields after the command's name (which ends with ")"): state, ..., utime and stime (12, 13).
    before=$(sed 's/.*) //' "$task/stat" 2>/dev/null | awk '{print $1, $12 + $13}') || continue
    sleep 0.1
    after=$(sed 's/.*) //' "$task/stat" 2>/dev/null | awk '{print $12 + $13}') || continue
    state=${before%% *}
    [ "$state" = R ] && [ "${after:-0}" -gt "${before#* }" ] && { echo "$tid"; return; }
  done
}

# Closes the main window while thread $1 builds a row, expects exit code 0, and checks that the
# end came while that thread was still at it: never is the thread seen gone twice in a row while
# the program still runs (the program ends with its worker, it does not wait for it), and removes
# db1.mdb.
close_during_build() {
  local builder=$1 gone=0 state
  "$wmdelete" "$main" || fail "could not ask window $main to close"
  for _ in $(seq 1000); do
    state=$(sed 's/.*) //' "/proc/$app_pid/stat" 2>/dev/null | awk '{print $1}')
    [ -z "$state" ] || [ "$state" = Z ] && break
    if [ -d "/proc/$app_pid/task/$builder" ]; then
      gone=0
    else
      gone=$((gone + 1))
      [ "$gone" -ge 2 ] && fail "the row was built to its end before the program ended: it waited for the row"
    fi
    sleep 0.02
  done
  wait_exit
  [ "$exit_code" = 0 ] || fail "exit code $exit_code, expected 0"
  rm -f "$work/run/db1.mdb"
}

mkdir -p "$work/run"

# 1. With the database: the window opens at its designed place, no box; closing it ends with 0.
if [ -x "$makedb" ]; then
  "$makedb" -n 3 -o "$work/run/db1.mdb" >/dev/null || fail "make-sample-db failed"
  start_program
  main=$(wait_window '^Form1$') || fail "no window Form1"
  visible '^gridloader$' && fail "an error box showed although db1.mdb is there"
  check_main_window "$main"
  sleep 0.5
  shot with-database
  # "Open" lies at 8,8 in the panel, which lies at 0,385 in the window.
  xdotool mousemove --window "$main" 45 405 click 1
  done_box=$(wait_window '^gridloader$') || fail "no box at the end of the fetch after Open"
  sleep 0.3
  shot fetched
  press_enter_on "$done_box"
  for _ in $(seq 50); do visible '^gridloader$' || break; sleep 0.1; done
  visible '^gridloader$' && fail "the box at the end of the fetch did not close on Enter"
  close_and_expect_0 "$main"
  echo "ok: with db1.mdb"
  rm -f "$work/run/db1.mdb"

  # An Access file of our writer, named on the command line: no error box (there is no db1.mdb
  # where the program starts), and the fetch goes to its completion box.
  mkdir -p "$work/Some Where 資料"
  access="$work/Some Where 資料/Territories 2024.mdb"
  "$makedb" --format access -n 3 -o "$access" >/dev/null || fail "make-sample-db --format access failed"
  start_program "$access"
  main=$(wait_window '^Form1$') || fail "no window Form1 over the Access file"
  visible '^gridloader$' && fail "an error box showed over the Access file named on the command line"
  xdotool mousemove --window "$main" 45 405 click 1
  done_box=$(wait_window '^gridloader$') || fail "no box at the end of the fetch over the Access file"
  sleep 0.3
  # The completion box is narrow; an error box here names the file's whole path and is wide.
  box_width=$(xdotool getwindowgeometry "$done_box" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
  [ -n "$box_width" ] && [ "$box_width" -lt 400 ] ||
    fail "the box after Open over the Access file is ${box_width:-?} px wide: an error box, not the completion box"
  shot fetched-access
  visible '^Form1$' || fail "the main window went away"
  press_enter_on "$done_box"
  for _ in $(seq 50); do visible '^gridloader$' || break; sleep 0.1; done
  visible '^gridloader$' && fail "the box at the end of the Access fetch did not close on Enter"
  close_and_expect_0 "$main"
  echo "ok: an Access file named on the command line"

  # Closing the window while a large cube is still being fetched ends the program at once, with 0.
  "$makedb" -n 150 -o "$work/run/db1.mdb" >/dev/null || fail "make-sample-db failed"
  start_program
  main=$(wait_window '^Form1$') || fail "no window Form1"
  xdotool mousemove --window "$main" 45 405 click 1
  sleep 1
  visible '^gridloader$' && fail "3,375,000 rows fetched within a second: the cube is too small for this check"
  close_timed
  echo "ok: closed during a fetch, ended after $took ms"

  # Closing the window while the count runs forever (over a table that never ends) stops the
  # count and ends the program at once, with 0.
  if command -v sqlite3 >/dev/null; then
    press_open_over "the endless table" "CREATE VIEW employeeterritories AS WITH RECURSIVE r(EmployeeID, TerritoryID) AS
      (SELECT 1,'x' UNION ALL SELECT EmployeeID+1, TerritoryID FROM r) SELECT * FROM r"
    visible '^gridloader$' && fail "a box showed during the endless count"
    close_timed
    echo "ok: closed during an endless count, ended after $took ms"

    # Closing the window while the engine builds a row of 50 MB values ends the program with 0
    # while the row is still being built: the engine cannot be interrupted inside a value, and the
    # program does not wait for it. A third column, the lengths of twelve more such values, makes
    # building the row take seconds of processor time, well past the program's end. The count
    # before the fetch reads none of it: the view reads a table, so the engine folds it into the
    # count's query and computes only EmployeeID there (a view without FROM is computed whole, and
    # in a slow build the busy thread found would be the count's). (Past the length a small
    # machine's cap lets the engine build, printf gives an empty text and the row is small.) How
    # long the end takes is the benchmark's to measure.
    lengths=$(for i in $(seq 12); do printf "length(printf('%%.*c', %d, 'x')) + " $((50000000 + i)); done)
    press_open_over "the huge row" "CREATE TABLE one (id INTEGER); INSERT INTO one VALUES (1);
      CREATE VIEW employeeterritories AS
      SELECT id AS EmployeeID, printf('%.*c', 50000000, 'x') AS TerritoryID, ${lengths}0 AS Lengths FROM one"
    builder=$(busy_thread "$app_pid")
    if [ -z "$builder" ] || visible '^gridloader$'; then
      echo "note: the huge row was no longer being built a second after the press (a small machine's cap)"
      close_timed
    else
      close_during_build "$builder"
      echo "ok: closed during a huge row, ended while it was still being built"
    fi
  else
    echo "SKIP (part): sqlite3 is not installed, so there is no endless table"
  fi
else
  echo "SKIP (half): $makedb is not built, so there is no sample database"
fi

# 2. Without the database, in a Traditional Chinese session: the error box first (its text, in
# Chinese, is read by ui_tests' RunTime.MessagesSpeakTheUsersLanguage: X11 offers no way to read
# a box's text here without an accessibility bus), Enter closes it, then the main window.
export LANG=zh_TW.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE
start_program
box=$(wait_window '^gridloader$') || fail "no error box captioned gridloader"
visible '^Form1$' && fail "the main window showed before the error box was closed"
sleep 0.3
shot error-box
press_enter_on "$box"
main=$(wait_window '^Form1$') || fail "no window Form1 after the error box"
visible '^gridloader$' && fail "the error box is still shown"
check_main_window "$main"
sleep 0.5
shot without-database
close_and_expect_0 "$main"
echo "ok: without db1.mdb"
