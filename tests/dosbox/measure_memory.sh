#!/bin/sh
# The DOS programs' memory thresholds in DOSBox: each program started by LAUNCH.COM with
# a given free block (mem=, paragraphs) or an environment of its own (env=, bytes), the
# outcome of each start read back from its output and exit code.
#   sh tests/dosbox/measure_memory.sh [BUILD]     (BUILD: build, after make dos)
# Prints, per program and outcome, the ranges of free memory (in paragraphs and bytes)
# where each outcome was seen, for the door the largest environment before COMSPEC that
# still lets it add a record, and what it keeps while its interpreter runs. Coarse sweeps
# first, then every paragraph (every byte of environment) around each change.
set -eu
BUILD=${1:-build}
DOSBOX=${DOSBOX:-dosbox}
DOS="$BUILD/dos"
for f in "$DOS/TOLVA.COM" "$DOS/TOLVACFG.COM" "$DOS/tests/LAUNCH.COM"; do
    [ -f "$f" ] || { echo "missing $f (make dos, then build the tests)" >&2; exit 1; }
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/tolva-memory-XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM

crlf() { printf '%s\r\n' "$@"; }

# A fresh drive for one session: the programs, a drop file for the caller, the sysop's
# name, the display files.
make_drive() {  # caller
    rm -rf "${WORK:?}/c" "${WORK:?}/home"
    mkdir -p "$WORK/c/QD/DISPLAY" "$WORK/home"
    cp "$DOS/TOLVA.COM" "$DOS/TOLVACFG.COM" "$DOS/tests/LAUNCH.COM" "$WORK/c/"
    crlf COM1: 14400 8 1 14400 Y Y Y Y "$1" Home >"$WORK/c/DOOR.SYS"
    crlf "Sysop Name" >"$WORK/c/SYSOP.dat"
    printf 'Sysop Name\r' >"$WORK/c/NAME.TXT"
    crlf "old record" >"$WORK/c/QD/DISPLAY/QDNOD1.CLR"
    crlf "old record" >"$WORK/c/QD/DISPLAY/QDNOD1.BBS"
}

# One DOSBox session running the batch in $WORK/c/RUN.BAT.
run_session() {
    cat >"$WORK/home/dosbox.conf" <<EOF
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
mount c "$WORK/c"
c:
call RUN.BAT
exit
EOF
    (cd "$WORK/home" && HOME="$WORK/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        timeout -k 3 600 "$DOSBOX" -conf "$WORK/home/dosbox.conf" -noconsole >/dev/null 2>&1) ||
        { echo "DOSBox did not finish" >&2; exit 1; }
}

# Batch lines of one start: its output to O<key>.TXT, its exit code (0, 1-6 as 1, 7,
# 8-254 as 8, 255) as the last line of E<key>.TXT (the shell opens a line's redirection
# even when its "if" fails, so only the first line makes the file anew).
start_lines() {  # key launch-options program [redirection]
    crlf "LAUNCH $2 $3 $4 > O$1.TXT"
    crlf "echo L0 >E$1.TXT"
    for level in 1 7 8 255; do crlf "if errorlevel $level echo L$level >>E$1.TXT"; done
}

# The outcome of a start: added, sysop, setup-done, oom (7 with its report), nem (255
# with its report), not-loaded (LAUNCH's exec failed: too little for the image), or
# other:CODE.
outcome() {  # key
    out="$WORK/c/O$1.TXT"
    code=$(tail -n 1 "$WORK/c/E$1.TXT" 2>/dev/null | tr -d 'L\r\n ')
    if [ "$code" = 7 ] && grep -q "Out of memory" "$out"; then echo oom
    elif [ "$code" = 255 ] && grep -q "Not enough memory" "$out"; then echo nem
    elif [ "$code" = 0 ] && grep -q "Last Caller Added" "$out"; then echo added
    elif [ "$code" = 0 ] && grep -q "SYSOP Called Local" "$out"; then echo sysop
    elif [ "$code" = 0 ] && [ "$2" = TOLVACFG.COM ]; then echo setup-done
    elif [ "$code" = 8 ] && [ ! -s "$out" ]; then echo not-loaded
    else echo "other:$code"; fi
}

# Starts of one program at each value (hexadecimal, as LAUNCH takes them) in one
# session; prints "value outcome" lines (value in decimal).
sweep() {  # caller option program redirection values...
    caller=$1 option=$2 program=$3 redirect=$4
    shift 4
    make_drive "$caller"
    : >"$WORK/c/RUN.BAT"
    for v in "$@"; do
        key=$(printf '%04X' "$v")
        start_lines "$key" "$option=$key" "$program" "$redirect" >>"$WORK/c/RUN.BAT"
    done
    run_session
    for v in "$@"; do
        key=$(printf '%04X' "$v")
        echo "$v $(outcome "$key" "$program")"
    done
}

# The values where the outcome changes in a sweep's output: "before after" pairs.
changes() {
    awk 'NR > 1 && $2 != last { print before, $1 } { before = $1; last = $2 }'
}

# A coarse sweep, then every value between each pair that changes; prints the ranges.
measure() {  # caller option program redirection from to step
    caller=$1 option=$2 program=$3 redirect=$4 from=$5 to=$6 step=$7
    coarse=$(sweep "$caller" "$option" "$program" "$redirect" $(seq "$from" "$step" "$to"))
    fine_values=$(echo "$coarse" | changes | while read -r a b; do seq "$a" "$b"; done)
    fine=""
    # shellcheck disable=SC2086 # one value a word
    [ -z "$fine_values" ] || fine=$(sweep "$caller" "$option" "$program" "$redirect" $fine_values)
    printf '%s\n%s\n' "$coarse" "$fine" | awk 'NF' | sort -n -u -k1,1 |
        awk -v unit="$option" '
            function show() {
                if (unit == "mem")
                    printf "  %-10s %5d..%5d paragraphs (%6d..%6d bytes)\n", last, first, prev, first * 16, prev * 16
                else
                    printf "  %-10s env=%d..%d (padding of whole 128-byte entries, %d..%d bytes)\n", last, first, prev, int(first / 128) * 128, int(prev / 128) * 128
            }
            NR > 1 && $2 != last { show(); first = $1 }
            NR == 1 { first = $1 }
            { prev = $1; last = $2 }
            END { show() }'
}

# What the door keeps while its interpreter runs: TOLVACFG.COM as the interpreter, its
# own change from "Not enough memory" to "Out of memory" found in the door's free block;
# the set-up's threshold taken from that is what the door and its environment hold.
keep_sweep() {  # values...
    make_drive "John Doe"
    crlf 'set COMSPEC=C:\TOLVACFG.COM' >"$WORK/c/RUN.BAT"
    for v in "$@"; do
        key=$(printf '%04X' "$v")
        start_lines "$key" "mem=$key" TOLVA.COM "< NAME.TXT" >>"$WORK/c/RUN.BAT"
    done
    run_session
    for v in "$@"; do
        key=$(printf '%04X' "$v")
        if grep -q "Out of memory in module TOLVACFG" "$WORK/c/O$key.TXT"; then echo "$v oom"
        else echo "$v other"; fi
    done
}
door_keeps() {  # the set-up's least block for "Out of memory", in paragraphs
    coarse=$(keep_sweep $(seq 4000 64 12000))
    first=$(echo "$coarse" | awk '$2 == "oom" { print $1; exit }')
    [ -n "$first" ] || { echo "  the interpreter never reported Out of memory"; return; }
    at=$(keep_sweep $(seq $((first - 64)) "$first") | awk '$2 == "oom" { print $1; exit }')
    kept=$((at - $1))
    echo "  interpreter's Out of memory from $at paragraphs: the door keeps $kept paragraphs ($((kept * 16)) bytes)"
}

echo "TOLVA.COM $(wc -c <"$DOS/TOLVA.COM") bytes, TOLVACFG.COM $(wc -c <"$DOS/TOLVACFG.COM") bytes"
echo "TOLVA, a caller (free block):"
measure "John Doe" mem TOLVA.COM "" 1536 8192 32
echo "TOLVA, the sysop (free block):"
measure "Sysop Name" mem TOLVA.COM "" 1536 8192 32
echo "TOLVACFG (free block):"
setup=$(measure "John Doe" mem TOLVACFG.COM "< NAME.TXT" 1024 8192 32)
echo "$setup"
echo "TOLVA, a caller (all DOS has, environment of its own):"
measure "John Doe" env TOLVA.COM "" 256 8192 128
echo "TOLVA, a caller, while the interpreter runs:"
door_keeps "$(echo "$setup" | awk '$1 == "oom" { print $2 + 0; exit }')"
