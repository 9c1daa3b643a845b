#!/bin/sh
# The sysop's README of the package: README.md without the parts for developers (the make
# commands, where things are in the source, the benchmarks), so its text lives once.
#   sh tools/sysop_readme.sh README.md > README.sysop.md
set -eu
developer_sections='^## (Commands|Where things are|Performance)$'
awk -v skip="$developer_sections" '
    /^```/ { fenced = !fenced }
    !fenced && /^## / { leaving = ($0 ~ skip) }
    !leaving { print }
' "$1"
