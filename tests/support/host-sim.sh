#!/bin/sh
# Starts or stops lumivoke-sim as a program of this machine for tests that run elsewhere (the Windows
# tests under Wine): free ports, a test certificate (`server`, signed by the test CA, unless another name
# is given) and the seed; the ports go to <dir>/host-sim.ports as "<cloud port> <board port>".
#   host-sim.sh start <dir> <lumivoke-sim> <cert dir> <seed> [<certificate name>]
#   host-sim.sh stop <dir>
set -eu
command=$1 dir=$2
case $command in
start)
  sim=$3 certs=$4 seed=$5 cert=${6:-server}
  mkdir -p "$dir"
  ports=$(python3 -c 'import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
  set -- $ports
  "$sim" --cloud-port "$1" --device-port "$2" --cert "$certs/$cert.pem" --key "$certs/$cert.key" \
    --seed "$seed" >"$dir/host-sim.log" 2>&1 &
  echo $! >"$dir/host-sim.pid"
  # Ready once the cloud port takes connections.
  for _ in $(seq 1 100); do
    if python3 -c "import socket; socket.create_connection(('127.0.0.1', $1), 1)" 2>/dev/null; then
      echo "$1 $2" >"$dir/host-sim.ports"
      exit 0
    fi
    kill -0 "$(cat "$dir/host-sim.pid")" 2>/dev/null || break
    sleep 0.1
  done
  echo "lumivoke-sim did not start; its log:" >&2
  cat "$dir/host-sim.log" >&2
  exit 1
  ;;
stop)
  [ -f "$dir/host-sim.pid" ] && kill "$(cat "$dir/host-sim.pid")" 2>/dev/null || true
  rm -f "$dir/host-sim.pid" "$dir/host-sim.ports"
  ;;
esac
