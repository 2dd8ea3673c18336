#!/bin/sh
# The window's screenshots in docs/, taken under Xvfb with the system's fonts
# (fonts-noto-cjk, fonts-noto-color-emoji):
#   window-initial.png        the window as it opens
#   window-pasted.png         after a pasted answer was applied
#   window-update.png         a local HTTPS server offers 0.3.0: the bar below the buttons
#   window-update-failed.png  the warning after pressing the button in packaged mode,
#                             the release having been altered after it was signed
#
#   scripts/window-screenshots.sh [BUILD_DIR] [OUT_DIR]
set -eu
build=${1:-build}
out=${2:-docs}
src=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null; rm -rf "$work"' EXIT

# A test CA, the server's certificate for 127.0.0.1 and a release signing key.
key() { echo "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout $1"; }
openssl req -x509 $(key "$work/ca.key") -out "$work/ca.pem" -days 1 -subj /CN=zeq-test-ca 2>/dev/null
openssl req $(key "$work/server.key") -out "$work/server.csr" -subj /CN=127.0.0.1 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$work/ext.cnf"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
  -days 1 -extfile "$work/ext.cnf" -out "$work/server.pem" 2>/dev/null
minisign -G -W -f -p "$work/release.pub" -s "$work/release.key" >/dev/null
pubkey=$(sed -n 2p "$work/release.pub")

# The release 0.3.0, signed, then altered.
mkdir -p "$work/root"
python3 - "$work/root/ZEQ-env-0.3.0.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr("ZEQ-env/zeq-env", "new program")
    z.writestr("ZEQ-env/config/roles.json", "{}")
PY
minisign -S -s "$work/release.key" -m "$work/root/ZEQ-env-0.3.0.zip" -t version=0.3.0 >/dev/null
echo altered >>"$work/root/ZEQ-env-0.3.0.zip"

# The server runs until its standard input closes.
mkfifo "$work/in"
python3 "$src/tests/https_server.py" --cert "$work/server.pem" --key "$work/server.key" \
  --root "$work/root" --port-file "$work/port" <"$work/in" &
exec 3>"$work/in"
while [ ! -s "$work/port" ]; do sleep 0.1; done
port=$(cut -d' ' -f1 "$work/port")
printf '{"version": "0.3.0", "url": "https://127.0.0.1:%s/files/ZEQ-env-0.3.0.zip", "notes": "리더보드와 분석 속도 개선"}\n' \
  "$port" >"$work/root/version.json"

mkdir -p "$out"
xvfb-run -a "$build/app/window/window_screenshots" "$out"
xvfb-run -a "$build/app/window/window_screenshots" "$out" "https://127.0.0.1:$port/files/version.json" \
  "$work/ca.pem" "$pubkey"
