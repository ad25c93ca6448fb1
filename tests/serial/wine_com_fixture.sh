#!/usr/bin/env bash
# Maps two Wine COM ports to the ends of a socat pty pair for the Wine line tests.
#   wine_com_fixture.sh start|stop WINE_RUN FOLDER PORT PEER_PORT
# A holder process keeps both pty ends open, so socat never sees a hang-up when
# a test closes its port.
set -u
action=$1 wine_run=$2 dir=$3 port=$4 peer=$5
prefix=$(sed -n 's/^export WINEPREFIX="\${WINEPREFIX:-\(.*\)}"$/\1/p' "$wine_run")
stop_pid() { [ -f "$1" ] && kill "$(cat "$1")" 2>/dev/null; rm -f "$1"; }

if [ "$action" = start ]; then
  stop_pid "$dir/holder.pid"; stop_pid "$dir/socat.pid"
  mkdir -p "$dir"
  socat pty,raw,echo=0,link="$dir/ttyA" pty,raw,echo=0,link="$dir/ttyB" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/socat.pid"
  for _ in $(seq 100); do [ -e "$dir/ttyA" ] && [ -e "$dir/ttyB" ] && break; sleep 0.05; done
  [ -e "$dir/ttyA" ] && [ -e "$dir/ttyB" ] || { echo "socat did not make the pty pair"; exit 1; }
  bash -c 'exec 3<>"$1" 4<>"$2"; exec sleep 3600' _ "$dir/ttyA" "$dir/ttyB" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/holder.pid"
  "$wine_run" reg add 'HKLM\Software\Wine\Ports' /v "COM$port" /d "$dir/ttyA" /f >/dev/null 2>&1 || exit 1
  "$wine_run" reg add 'HKLM\Software\Wine\Ports' /v "COM$peer" /d "$dir/ttyB" /f >/dev/null 2>&1 || exit 1
  # Wine makes the device links and the SERIALCOMM entries when its server starts.
  WINEPREFIX=$prefix /usr/lib/wine/wineserver -k
  WINEPREFIX=$prefix /usr/lib/wine/wineserver -w
  exit 0
fi

"$wine_run" reg delete 'HKLM\Software\Wine\Ports' /v "COM$port" /f >/dev/null 2>&1
"$wine_run" reg delete 'HKLM\Software\Wine\Ports' /v "COM$peer" /f >/dev/null 2>&1
stop_pid "$dir/holder.pid"; stop_pid "$dir/socat.pid"
exit 0
