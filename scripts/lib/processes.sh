# Sourced by the scripts that start a server or helper of their own.

# stop_process [--group] PID [WHAT]
# Ends a process this shell started and reaps it, in bounded time: SIGTERM,
# up to three seconds for it to go, then SIGKILL. Asking once and waiting for
# the answer is not enough: an idle X server only sets a flag on SIGTERM and
# looks at it on its next event, so one that arrives just before it goes back
# to sleep is never seen when no client is left to wake it. With --group,
# PID leads a process group of its own (started with setsid) and the whole
# group is signalled. WHAT names the process in the note printed when it had
# to be killed.
stop_process() {
  local target pid
  if [ "$1" = --group ]; then
    pid="$2"; target="-$2"; shift
  else
    pid="$1"; target="$1"
  fi
  local what="${2:-process $pid}" i
  kill -TERM -- "$target" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
  for i in $(seq 60); do
    # (the shell reaps its child as it waits for the sleep, so a process
    # that has ended is no longer there to signal)
    kill -0 -- "$target" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 -- "$target" 2>/dev/null; then
    echo "$what did not end within 3 s of SIGTERM; killed" >&2
    kill -KILL -- "$target" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null
  return 0
}
