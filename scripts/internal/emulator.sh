# shellcheck shell=bash
# Sourced after setup.sh by the scripts that start QEMU.

time_limit=60

# Prints a QEMU command so that it can be repeated, and runs it under the time limit. The serial
# port and the guest's semihosting texts both go to standard output.
emulate() {
  local command=(qemu-system-arm -nodefaults -display none -no-reboot -semihosting "$@") status=0
  say "\$ $(printf '%q ' "${command[@]}" | sed 's/\\,/,/g')"
  # QEMU exits with 0 on a signal, and the shell would then take Ctrl-C as dealt with.
  trap 'trap - INT; kill -INT "$BASHPID"' INT
  timeout --foreground --kill-after=5 "$time_limit" "${command[@]}" 2>&1 || status=$?
  ((status != 124)) || die "the machine did not power off within $time_limit seconds"
  ((status == 0)) || die "the machine stopped with status $status"
}
