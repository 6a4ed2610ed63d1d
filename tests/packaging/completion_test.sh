#!/usr/bin/env bash
# Sources lumvik-cli's bash completion and completes command lines typed by
# hand: each case gives the words (the last one is the word being completed)
# and the completions expected, sorted. Serial ports come from a made-up /dev.
# usage: completion_test.sh COMPLETION_FILE
set -uo pipefail
completion=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/dev/serial/by-id" "$work/files"
touch "$work/dev/ttyUSB0" "$work/dev/ttyUSB1" "$work/dev/ttyACM0" "$work/dev/ttyS0" \
      "$work/dev/serial/by-id/usb-Lumvik_Logger-if00" \
      "$work/files/journal.csv" "$work/files/journal.gpx" "$work/files/unit.LumvikEEFlash"

_lumvik_cli_dev=$work/dev
# shellcheck source=/dev/null
source "$completion"

if [[ $(complete -p lumvik-cli 2>/dev/null) != "complete -F _lumvik_cli lumvik-cli" ]]; then
    echo "FAIL: the completion does not register _lumvik_cli for lumvik-cli"
    exit 1
fi

failures=0
# check "EXPECTED" WORD... : completes the last word.
check() {
    local expected=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _lumvik_cli
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')
    got=${got% }
    if [[ $got != "$expected" ]]; then
        echo "FAIL: '${COMP_LINE}'"
        echo "  expected: $expected"
        echo "  got:      $got"
        failures=$((failures + 1))
    fi
}

d=$work/dev
f=$work/files
global="--from-dump --help --journal --no-backup --port --trace --version --via-ftdi --yes"

# Commands, and the reading ones alone with a dump.
check "backups dump erase export info journal repair report restore scramble undo" lumvik-cli ""
check "repair report restore" lumvik-cli re
check "export info repair report" lumvik-cli --from-dump "$f/unit.LumvikEEFlash" ""
check "backups dump erase export info journal repair report restore scramble undo" lumvik-cli --port "$d/ttyUSB0" --yes ""
check "" lumvik-cli repair ""
# scramble's text: nothing, not even after a dash or where a file name could go.
check "" lumvik-cli scramble ""
check "" lumvik-cli --yes scramble -
check "" lumvik-cli scramble "$f/j"
check "" lumvik-cli scramble --port ""

# Options: the global ones, then those of the command given.
check "$global" lumvik-cli -
check "--dry-run --from-dump --help --journal --max-speed --min-distance --min-speed --no-backup --port --trace --version --via-ftdi --whole-memory --yes" lumvik-cli repair -
check "--format --from --from-dump --help --journal --max-speed --min-distance --min-speed --no-backup --output --port --to --trace --version --via-ftdi --whole-memory --yes" lumvik-cli export --
check "--from --from-dump --help --journal --max-speed --min-distance --min-speed --no-backup --output --port --to --trace --version --via-ftdi --whole-memory --yes" lumvik-cli report --
check "" lumvik-cli report --from ""
check "export history import odometer place places report seal set summary trips units vehicle verify" lumvik-cli journal ""
check "add remove" lumvik-cli journal place ""
check "--address --business --journal --private --purpose --radius" lumvik-cli journal place add Hemma 59,18 -
check "company-diesel company-electric company-petrol own" lumvik-cli journal vehicle 0123456789ABCDEF ABC123 --kind ""
check "--business --contact --driver --journal --note --private --purpose" lumvik-cli journal set 4 -
check "--format --from --journal --to --unit" lumvik-cli --journal "$f/j" journal trips -
check "csv text" lumvik-cli journal trips --format ""
check "$f/unit.LumvikEEFlash" lumvik-cli journal import "$f/u"
check "--from-dump --full" lumvik-cli erase --f
check "--max-speed --min-distance --min-speed" lumvik-cli --yes repair --min-speed 10 --m
check "--no-backup" lumvik-cli restore --no

# Option values.
check "$d/serial/by-id/usb-Lumvik_Logger-if00 $d/ttyACM0 $d/ttyUSB0 $d/ttyUSB1" lumvik-cli --port ""
check "$d/ttyUSB0 $d/ttyUSB1" lumvik-cli --port "$d/ttyU"
check "csv geojson gpx kml" lumvik-cli export --format ""
check "geojson gpx" lumvik-cli export --format g
check "geojson gpx" lumvik-cli export --format = g
check "csv geojson gpx kml" lumvik-cli export --format =
check "" lumvik-cli repair --max-speed ""
check "$f/journal.csv $f/journal.gpx" lumvik-cli export --output "$f/journal"
check "$f/unit.LumvikEEFlash" lumvik-cli --from-dump "$f/u"
check "$f/journal.csv" lumvik-cli repair --trace "$f/journal.c"
check "$f/unit.LumvikEEFlash" lumvik-cli undo "$f/un"

if ((failures > 0)); then
    echo "$failures completion(s) wrong"
    exit 1
fi
echo "all completions as expected"
