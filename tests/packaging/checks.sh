# What the packaging tests share, read with ". checks.sh": a scratch directory removed at
# the end, and fail, which reports a failed check and counts it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
