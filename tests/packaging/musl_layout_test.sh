#!/bin/sh
# musl found through its compiler wrapper wherever the wrapper keeps it: a wrapper first on
# PATH with musl's files in a layout of its own gives a configure that takes them and
# programs linked against them; a wrapper whose link finds no musl makes the configure
# fail with the make variable that builds on the system's C library.
#   sh musl_layout_test.sh SOURCE_DIR BUILD_DIR
set -eu
source=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
. "$(dirname "$0")/checks.sh"

cached() {  # cache entry, build directory
    sed -n "s|^$1:[A-Z]*=||p" "$2/CMakeCache.txt"
}
real_root=$(cached MUSL_ROOT "$build")
real_include=$(cached MUSL_INCLUDE "$build")
if [ "$(cached TOLVA_MUSL "$build")" != ON ] || [ ! -f "$real_root/libc.a" ]; then
    echo "skipped: this build is not linked against musl"
    exit 77
fi

# A layout no distribution uses: lib/ and include/ under one directory.
layout="$work/opt/musl-here"
mkdir -p "$layout/lib" "$work/bin"
for part in libc.a crt1.o Scrt1.o crti.o crtn.o; do
    cp "$real_root/$part" "$layout/lib/"
done
cp -R "$real_include" "$layout/include"
cat > "$layout/lib/musl-gcc.specs" <<SPECS
%rename cpp_options old_cpp_options

*cpp_options:
-nostdinc -isystem $layout/include -isystem include%s %(old_cpp_options)

*cc1:
%(cc1_cpu) -nostdinc -isystem $layout/include -isystem include%s

*link_libgcc:
-L$layout/lib -L .%s

*libgcc:
libgcc.a%s %:if-exists(libgcc_eh.a%s)

*startfile:
%{!shared: $layout/lib/Scrt1.o} $layout/lib/crti.o crtbeginS.o%s

*endfile:
crtendS.o%s $layout/lib/crtn.o

*link:
-nostdlib %{shared:-shared} %{static:-static}
SPECS
printf '#!/bin/sh\nexec gcc "$@" -specs "%s"\n' "$layout/lib/musl-gcc.specs" > "$work/bin/musl-gcc"
chmod 755 "$work/bin/musl-gcc"

configure() {  # build directory
    PATH="$work/bin:$PATH" cmake -S "$source" -B "$1" -DCMAKE_BUILD_TYPE=Release \
        -DTOLVA_NO_TESTS=ON >"$1.log" 2>&1
}

mkdir -p "$work/found"
if ! configure "$work/found"; then
    cat "$work/found.log" >&2
    fail "own layout: configure failed"
else
    [ "$(cached MUSL_ROOT "$work/found")" = "$layout/lib" ] ||
        fail "own layout: MUSL_ROOT is $(cached MUSL_ROOT "$work/found"), not $layout/lib"
    [ "$(cached MUSL_INCLUDE "$work/found")" = "$layout/include" ] ||
        fail "own layout: MUSL_INCLUDE is $(cached MUSL_INCLUDE "$work/found")"
    if cmake --build "$work/found" --target tolva -j 2 >"$work/found-build.log" 2>&1; then
        readelf -l "$work/found/tolva" | grep -q INTERP && fail "own layout: tolva is not static"
        "$work/found/tolva" --version >/dev/null || fail "own layout: tolva --version failed"
        grep -q "$layout/lib/libc.a" "$work/found/CMakeFiles/tolva.dir/link.txt" ||
            fail "own layout: tolva was not linked with $layout/lib/libc.a"
    else
        cat "$work/found-build.log" >&2
        fail "own layout: tolva did not build"
    fi
fi
echo "ok: a layout of its own"

# The wrapper's link finds no musl: the configure names the way out.
rm "$layout/lib/libc.a"
mkdir -p "$work/missing"
if configure "$work/missing"; then
    fail "no musl: configure succeeded"
else
    # CMake folds a long message over lines.
    tr -s ' \n' '  ' < "$work/missing.log" > "$work/missing.words"
    grep -q "musl not found" "$work/missing.words" || fail "no musl: $(cat "$work/missing.log")"
    grep -qF "make CMAKE_FLAGS=-DTOLVA_MUSL=OFF builds" "$work/missing.words" ||
        fail "no musl: the message names no make variable: $(cat "$work/missing.log")"
fi
echo "ok: no musl"

[ "$failures" -eq 0 ]
