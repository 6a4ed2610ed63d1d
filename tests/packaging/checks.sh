#!/usr/bin/env bash
# The install files checked by Debian's own tools. Exits 77 (CTest: skipped)
# when the tool a check needs is not installed.
#   checks.sh desktop FILE            desktop-file-validate, silent
#   checks.sh metainfo FILE           appstreamcli validate, no issue but pedantic ones
#   checks.sh man PAGE                man --warnings renders PAGE with nothing on stderr
#   checks.sh versions VERSION METAINFO CHANGELOG
#                                     the newest release in both is VERSION
#   checks.sh help PROGRAM PAGE [COMPLETION]
#                                     every option PROGRAM --help gives (and
#                                     every command, for lumvik-cli) is in the
#                                     manual page's source, and in COMPLETION
set -euo pipefail

need() {
    if ! command -v "$1" >/dev/null; then
        echo "skipped: $1 is not installed (scripts/setup installs it)"
        exit 77
    fi
}

check=$1
shift
case $check in
desktop)
    need desktop-file-validate
    # Warnings and hints come with status 0: any output is a finding.
    out=$(desktop-file-validate "$1" 2>&1) || { echo "$out"; exit 1; }
    if [ -n "$out" ]; then
        echo "$out"
        exit 1
    fi
    ;;
metainfo)
    need appstreamcli
    appstreamcli validate --no-net --strict "$1"
    ;;
man)
    need man
    err=$(mktemp)
    trap 'rm -f "$err"' EXIT
    MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$1" 2>"$err" >/dev/null
    if [ -s "$err" ]; then
        echo "man reports on $1:"
        cat "$err"
        exit 1
    fi
    ;;
versions)
    version=$1 metainfo=$2 changelog=$3
    release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
    entry=$(sed -n '1s/^[a-z0-9.+-]* (\([^)]*\)).*/\1/p' "$changelog")
    status=0
    if [ "$release" != "$version" ]; then
        echo "$metainfo: newest release is '$release', the project is $version"
        status=1
    fi
    if [ "$entry" != "$version" ]; then
        echo "$changelog: newest entry is '$entry', the project is $version"
        status=1
    fi
    exit $status
    ;;
help)
    program=$1 page=$2 completion=${3:-}
    # The window needs no display for --help, but Qt needs a platform.
    err=$(mktemp)
    trap 'rm -f "$err"' EXIT
    usage=$(QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$program" --help 2>"$err") || {
        echo "$program --help failed:"
        cat "$err"
        exit 1
    }
    options=$(grep -oE -- '(^|[^a-z-])--[a-z][a-z-]*' <<<"$usage" | sed 's/^[^-]*//' | sort -u)
    # Commands are the lines of two spaces and a word, as lumvik-cli lists them.
    commands=$(sed -n 's/^  \([a-z][a-z]*\)\( .*\)\{0,1\}$/\1/p' <<<"$usage" | sort -u)
    if [ -z "$options" ]; then
        echo "$program --help gives no options"
        exit 1
    fi
    status=0
    for word in $options $commands; do
        if ! grep -qF -- "*$word*" "$page"; then
            echo "$page: no *$word*, which $(basename "$program") --help gives"
            status=1
        fi
    done
    if [ -n "$completion" ]; then
        offered=$(grep -oE -- '(global|commands|limits)="[^"]*"|options\+=" [^"]*"' "$completion" |
            sed 's/^[^"]*"//; s/"$//' | tr ' ' '\n')
        for word in $options $commands; do
            if ! grep -qxF -- "$word" <<<"$offered"; then
                echo "$completion: does not offer $word, which $(basename "$program") --help gives"
                status=1
            fi
        done
    fi
    exit $status
    ;;
*)
    echo "unknown check $check" >&2
    exit 2
    ;;
esac
