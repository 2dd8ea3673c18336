#!/usr/bin/env bash
# Makes a release for the self-update from a program folder made by `cmake --install`:
#   OUT/ZEQ-env.zip          the program folder under the top folder ZEQ-env/
#   OUT/ZEQ-env.zip.minisig  its minisign signature, trusted comment "version=VERSION"
#   OUT/version.json         the manifest: version, url, notes
# Upload the three files to the download server's /dl/ folder (docs/releasing.md).
set -euo pipefail

usage() {
  cat >&2 <<'USAGE'
usage: scripts/make-release.sh --program DIR --version X.Y.Z --key SECRET_KEY --out DIR
                               [--url ARCHIVE_URL] [--notes TEXT] [--pubkey PUBLIC_KEY]
  --program  program folder made by `cmake --install build --prefix DIR`
  --version  the release's version, whole numbers joined by "."
  --key      minisign secret key (minisign asks for its password)
  --out      folder that receives ZEQ-env.zip, ZEQ-env.zip.minisig and version.json
  --url      the archive's address written into version.json
             (default: https://$ZEQ_UPDATE_HOST/dl/ZEQ-env.zip)
  --notes    the release note shown in the program's update notice
  --pubkey   minisign public key file: the signature is verified with it afterwards
USAGE
  exit 2
}

program="" version="" key="" out="" url="" notes="" pubkey=""
while (($#)); do
  case "$1" in
    --program) program=$2; shift 2 ;;
    --version) version=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --url) url=$2; shift 2 ;;
    --notes) notes=$2; shift 2 ;;
    --pubkey) pubkey=$2; shift 2 ;;
    *) usage ;;
  esac
done
[[ -n $program && -n $version && -n $key && -n $out ]] || usage
[[ $version =~ ^[0-9]+(\.[0-9]+)*$ ]] || { echo "version must be numbers joined by '.': $version" >&2; exit 2; }
if [[ -z $url ]]; then
  [[ -n ${ZEQ_UPDATE_HOST:-} ]] || { echo "give --url or set ZEQ_UPDATE_HOST" >&2; exit 2; }
  url="https://$ZEQ_UPDATE_HOST/dl/ZEQ-env.zip"
fi
[[ -f $program/zeq-env.exe || -f $program/zeq-env ]] ||
  { echo "no zeq-env executable in $program" >&2; exit 1; }
[[ -f $program/zeq-env.packaged ]] ||
  { echo "$program is not an installed program folder (zeq-env.packaged missing)" >&2; exit 1; }

mkdir -p "$out"
out=$(cd "$out" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# Links are copied as the files they point to: the updater refuses link entries.
cp -RL "$program" "$stage/ZEQ-env"
rm -f "$out/ZEQ-env.zip" "$out/ZEQ-env.zip.minisig"
(cd "$stage" && zip -q -r -X "$out/ZEQ-env.zip" ZEQ-env)

minisign -S -s "$key" -m "$out/ZEQ-env.zip" -x "$out/ZEQ-env.zip.minisig" -t "version=$version"
if [[ -n $pubkey ]]; then
  minisign -V -q -p "$pubkey" -m "$out/ZEQ-env.zip" -x "$out/ZEQ-env.zip.minisig"
fi

VERSION=$version URL=$url NOTES=$notes python3 - "$out/version.json" <<'PY'
import json, os, sys
manifest = {"version": os.environ["VERSION"], "url": os.environ["URL"], "notes": os.environ["NOTES"]}
with open(sys.argv[1], "w", encoding="utf-8") as f:
    json.dump(manifest, f, ensure_ascii=False, indent=2)
    f.write("\n")
PY
echo "release $version: $out/ZEQ-env.zip, ZEQ-env.zip.minisig, version.json"
