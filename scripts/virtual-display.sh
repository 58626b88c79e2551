# Sourced by the scripts and tests that need an X display of their own.
#
# start_virtual_display: starts Xvfb on a free display and returns once it is ready (Xvfb
# tells the number it took through -displayfd). Exports DISPLAY and sets xvfb_pid; false when
# the server did not start within 30 s.
start_virtual_display() {
  local ready number
  exec {ready}<> <(:)
  Xvfb -displayfd "$ready" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  if ! read -r -t 30 number <&"$ready"; then
    exec {ready}<&-
    return 1
  fi
  exec {ready}<&-
  export DISPLAY=:$number
}

# stop_virtual_display: ends the server that start_virtual_display started, if any.
stop_virtual_display() {
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  xvfb_pid=
  return 0
}

# wait_for COMMAND...: waits up to about 30 s for the command to succeed, looking again every
# 0.1 s.
wait_for() {
  for _ in $(seq 300); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
