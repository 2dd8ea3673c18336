#!/usr/bin/env bash
# Reports the memory do_update needs for a large release (default 200 MB): a program
# folder of incompressible files is released with scripts/make-release.sh, served by
# tests/https_server.py with a CA made here, and installed by bench/update_memory.
# usage: scripts/measure-update-memory.sh [BUILD_DIR] [MEGABYTES]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
megabytes=${2:-200}
probe=$build/update/update_memory
[[ -x $probe ]] || { echo "build the update_memory target first" >&2; exit 1; }

dir=$(mktemp -d)
exec 3> >(python3 "$src/tests/https_server.py" --cert "$dir/server.pem" --key "$dir/server.key" \
               --root "$dir/served" --port-file "$dir/port" 2>/dev/null; :)
trap 'exec 3>&-; rm -rf "$dir"' EXIT
mkdir -p "$dir/served" "$dir/program/config" "$dir/temp" "$dir/running"

ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
openssl req -x509 $ec -keyout "$dir/ca.key" -out "$dir/ca.pem" -days 1 -subj /CN=measure-ca 2>/dev/null
openssl req $ec -keyout "$dir/server.key" -out "$dir/server.csr" -subj /CN=127.0.0.1 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' > "$dir/ext.cnf"
openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
  -days 1 -extfile "$dir/ext.cnf" -out "$dir/server.pem" 2>/dev/null
minisign -G -W -f -p "$dir/minisign.pub" -s "$dir/minisign.key" >/dev/null

# The release: the executable and a few large incompressible files.
head -c $((megabytes * 1024 * 1024 / 4)) /dev/urandom > "$dir/program/zeq-env.exe"
for i in 1 2 3; do head -c $((megabytes * 1024 * 1024 / 4)) /dev/urandom > "$dir/program/config/data$i.bin"; done
touch "$dir/program/zeq-env.packaged"
"$src/scripts/make-release.sh" --program "$dir/program" --version 99.0.0 --key "$dir/minisign.key" \
  --out "$dir/served" --url https://127.0.0.1/dl/ZEQ-env.zip >/dev/null
rm -rf "$dir/program"

for _ in $(seq 100); do [[ -s $dir/port ]] && break; sleep 0.1; done
port=$(cut -d' ' -f1 "$dir/port")
echo "release: $(du -m "$dir/served/ZEQ-env.zip" | cut -f1) MB archive, ${megabytes} MB unpacked"
"$probe" "https://127.0.0.1:$port/dl/ZEQ-env.zip" "$dir/ca.pem" "$(tail -1 "$dir/minisign.pub")" \
  "$dir/temp" "$dir/running/zeq-env.exe"
