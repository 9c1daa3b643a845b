#!/bin/sh
# Lays out a sample drive C under BUILD/demo, runs the door there as a BBS would after
# a call, and shows the node display file it wrote.
set -eu
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
drive="$build/demo/C"

rm -rf "$build/demo"
mkdir -p "$drive/QD/DISPLAY" "$drive/NODE1"
# The drop file the BBS writes for this call, CR LF line ends.
sed 's/$/\r/' "$here/demo/DOOR.SYS.txt" > "$drive/NODE1/DOOR.SYS"
printf 'Sysop Sam\r\n' > "$drive/NODE1/SYSOP.DAT"
printf 'An old record\r\n' > "$drive/QD/DISPLAY/QDNOD1.BBS"
# The door deletes the old display files through \COMMAND.COM on drive C.
ln -s "$build/doscmd" "$drive/COMMAND.COM"

echo "Sample drive C: $drive"
echo "Running the door in C:\\NODE1 for the caller of line 10 of DOOR.SYS ..."
(cd "$drive/NODE1" && env -u COMSPEC DOS_DRIVE_C="$drive" "$build/tolva")
echo
echo "C:\\QD\\DISPLAY\\QDNOD1.BBS now holds:"
iconv -f CP437 -t UTF-8 "$drive/QD/DISPLAY/QDNOD1.BBS" | tr -d '\r'
