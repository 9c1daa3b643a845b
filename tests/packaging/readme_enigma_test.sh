#!/bin/sh
# The README's ENiGMA½ door entry, its ```hjson block, parses as hjson (the parser
# ENiGMA½ uses, the npm package hjson, installed into the build tree) and holds what a
# multi-node door needs: a drop file of type DOOR, the node and the drop file's path in
# its args, a fixed cwd, drive C in env and the host hints in a file. The one-line env of
# older READMEs must fail to parse, so a parser that takes anything fails this test.
# Without node and npm, or without the package, the test says why and is skipped (77).
#   sh readme_enigma_test.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1
build=$(cd "$2" && pwd)
. "$(dirname "$0")/checks.sh"

skip() {
    echo "SKIP: $*" >&2
    exit 77
}

command -v node >/dev/null 2>&1 || skip "no node on PATH: the hjson parser cannot run"
parser=$build/hjson/node_modules/hjson
if [ ! -f "$parser/package.json" ]; then
    command -v npm >/dev/null 2>&1 || skip "no npm on PATH: the hjson parser cannot be installed"
    timeout 120 npm install --prefix "$build/hjson" --no-audit --no-fund --loglevel=error \
        hjson@3.2.2 >"$work/npm.log" 2>&1 ||
        skip "npm could not install hjson 3.2.2: $(tail -n 1 "$work/npm.log")"
fi

# The README's hjson blocks, each between its fence lines.
awk '/^```hjson$/ { inside = 1; next } /^```$/ { inside = 0 } inside' "$source/README.md" \
    >"$work/entry.hjson"
[ -s "$work/entry.hjson" ] || fail "README.md: no \`\`\`hjson block"

cat >"$work/check.js" <<'SCRIPT'
const Hjson = require(process.argv[2]);
const fs = require("fs");
const problems = [];
let menu;
try {
    // The entry stands in a menu's block of entries.
    menu = Hjson.parse("{\n" + fs.readFileSync(process.argv[3], "utf8") + "\n}");
} catch (error) {
    problems.push("the block does not parse: " + error.message.split("\n")[0]);
}
const entries = menu ? Object.values(menu) : [];
const config = entries.length === 1 && entries[0].config ? entries[0].config : null;
if (menu && !config) problems.push("not one menu entry with a config block");
if (config) {
    const args = Array.isArray(config.args) ? config.args : [];
    if (config.module !== undefined) problems.push("module belongs to the entry, not config");
    if (entries[0].module !== "abracadabra") problems.push("module is not abracadabra");
    if (config.dropFileType !== "DOOR") problems.push("dropFileType is not DOOR");
    if (!/^\/.*\/tolva$/.test(config.cmd || "")) problems.push("cmd is not tolva's full path");
    for (const word of ["{node}", "{dropFilePath}"])
        if (!args.includes(word)) problems.push("args lack " + word);
    if (!args.some((arg) => /^--hints=\//.test(arg))) problems.push("args lack --hints=/...");
    if (!/^\//.test(config.cwd || "")) problems.push("cwd is no fixed absolute directory");
    const drive = config.env && config.env.DOS_DRIVE_C;
    if (!drive || !(config.cwd || "").startsWith(drive + "/"))
        problems.push("env.DOS_DRIVE_C is missing or does not hold cwd");
}
try {
    Hjson.parse("{\n door: {\n  config: {\n   env: { DOS_DRIVE_C: /srv/enigma }\n  }\n }\n}");
    problems.push("the parser took the one-line env that ENiGMA refuses");
} catch (error) {}
for (const problem of problems) console.log(problem);
process.exit(problems.length === 0 ? 0 : 1);
SCRIPT

if ! node "$work/check.js" "$parser" "$work/entry.hjson" >"$work/problems" 2>&1; then
    while IFS= read -r problem; do fail "README.md ENiGMA entry: $problem"; done <"$work/problems"
    [ "$failures" -gt 0 ] || fail "the check did not run: $(cat "$work/problems")"
fi
[ "$failures" -eq 0 ] || exit 1
echo "README.md: the ENiGMA entry parses as hjson and names node, drop file, cwd and hints"
