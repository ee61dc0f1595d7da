#!/usr/bin/env bash
# Runs a Windows program under Wine in the private prefix PREFIX, as the
# emulator of the Windows cross build (cmake/x86_64-w64-mingw32.cmake):
#
#   scripts/wine-run.sh PREFIX PROGRAM.exe [ARGUMENT]...
#
# Wine's first process in a prefix starts its server and services, which keep
# that process's standard output open: a pipe from it would never close. So
# the server is started here first, kept for five minutes after its last
# program, and the services with it by wineboot, both writing to files in the
# prefix; the program itself then finds them running. The prefix is made on
# first use. One run at a time does this, so that parallel tests share one
# server.
set -euo pipefail
prefix=$1
shift
mkdir -p "$prefix"
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
{
  flock 9
  status=0
  # The server and the services outlive this script: none may hold the lock.
  wineserver -p300 </dev/null >>"$prefix/wineserver.log" 2>&1 9>&- || status=$?
  # 0: a new server, which needs its services; 2: one of this prefix runs
  # already, and its services with it.
  case $status in
    0) wine wineboot </dev/null >>"$prefix/wineboot.log" 2>&1 9>&- ;;
    2) ;;
    *) echo "wine-run: wineserver failed; see $prefix/wineserver.log" >&2; exit 1 ;;
  esac
} 9>>"$prefix/.start-lock"
exec wine "$@"
