#!/usr/bin/env bash
# scripts/run and scripts/build-release in a copy of the scripts whose helpers are stand-ins that
# record their calls (install-deps, cmake, the program, the simulator):
#  - a second scripts/run for a program folder whose first one is still building stops at once,
#    before installing or building anything;
#  - --no-robot starts no simulator and gives the program an empty serial port list;
#  - --help prints the usage; an unknown option is refused;
#  - build-release configures only a build folder that has no build files yet.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The copy: the real run and build-release, stand-in helpers and a recording cmake on PATH.
tree="$work/tree"
mkdir -p "$tree/scripts" "$tree/build/release/app" "$tree/build/release/sim" "$work/bin"
cp "$top/scripts/run" "$top/scripts/build-release" "$tree/scripts/"
calls="$work/calls"
cat >"$tree/scripts/install-deps" <<EOF
#!/usr/bin/env bash
echo install-deps >>"$calls"
EOF
cat >"$work/bin/cmake" <<EOF
#!/usr/bin/env bash
echo "cmake \$*" >>"$calls"
# A build waits while the test holds it (the file "$work/hold" exists).
if [[ "\$1" == --build ]]; then
  while [[ -e "$work/hold" ]]; do sleep 0.05; done
fi
if [[ "\$1" == -S ]]; then touch "$tree/build/release/build.ninja"; fi
EOF
cat >"$tree/build/release/app/orvo" <<EOF
#!/usr/bin/env bash
echo "orvo \${ORVO_SERIAL_PORTS-unset}|\$*" >>"$calls"
EOF
cat >"$tree/build/release/sim/orvo-motorsim" <<EOF
#!/usr/bin/env bash
echo orvo-motorsim >>"$calls"
EOF
chmod +x "$tree/scripts/"* "$work/bin/cmake" "$tree/build/release/app/orvo" "$tree/build/release/sim/orvo-motorsim"
mkdir -m 0700 "$work/runtime"
export PATH="$work/bin:$PATH" XDG_RUNTIME_DIR="$work/runtime" ORVO_HOME="$work/home" DISPLAY=:99
unset WAYLAND_DISPLAY ORVO_SERIAL_PORTS
run="$tree/scripts/run"

# --- build-release configures once ------------------------------------------------------------
: >"$calls"
"$tree/scripts/build-release" orvo >/dev/null
"$tree/scripts/build-release" orvo >/dev/null
expected="cmake -S $tree -B $tree/build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build $tree/build/release --target orvo
cmake --build $tree/build/release --target orvo"
[[ "$(cat "$calls")" == "$expected" ]] || fail "build-release configured more than once: $(cat "$calls")"

# --- a second run while the first one builds ------------------------------------------------------
: >"$calls"
touch "$work/hold"
timeout 120 "$run" --no-robot >"$work/first.out" 2>&1 &
first=$!
for ((i = 0; i < 600; i++)); do
  grep -q -- "--build" "$calls" && break
  sleep 0.05
done
grep -q -- "--build" "$calls" || fail "the first run did not reach its build"
: >"$calls"
status=0
timeout 60 "$run" >"$work/second.out" 2>&1 || status=$?
[[ $status -eq 1 ]] || fail "the second run ended with status $status, not 1"
grep -q "a copy of the program is already running for the program folder" "$work/second.out" ||
  fail "the second run did not say why: $(cat "$work/second.out")"
[[ ! -s "$calls" ]] || fail "the second run installed or built: $(cat "$calls")"
rm -f "$work/hold"  # (a second run that builds too waits on it until its time-out)
wait "$first" || fail "the first run failed: $(cat "$work/first.out")"

# --- --no-robot: no simulator, an empty port list ---------------------------------------------
: >"$calls"
"$run" --no-robot my.rbt >/dev/null 2>&1 || fail "--no-robot failed"
grep -q orvo-motorsim "$calls" && fail "--no-robot started the simulator"
grep -qx "orvo |my.rbt" "$calls" || fail "--no-robot: the program got $(grep '^orvo ' "$calls")"

# --- --help and an unknown option -------------------------------------------------------------
"$run" --help | grep -q -- "--no-robot" || fail "--help does not list --no-robot"
status=0
"$run" --bogus >/dev/null 2>&1 || status=$?
[[ $status -eq 2 ]] || fail "an unknown option ended with status $status, not 2"

if ((failures > 0)); then exit 1; fi
echo "run script: all passed"
