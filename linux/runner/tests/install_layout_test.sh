#!/usr/bin/env bash
# The installed layout runs from its prefix alone: this build installed into a temporary
# prefix holds the host, the App library and its content library, engined with its
# resource folder, both sidecars and ONNX Runtime (eSpeak NG is the system's); engined's
# self test passes there with a bare environment, and the host's lookup, run from the
# prefix's bin/, finds every engine file and the App library inside the prefix.
# usage: install_layout_test.sh BUILD_DIR LOOKUP_PROBE
set -euo pipefail
build="$1"
probe="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/tarvello-install-XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
failures=0
fail() { printf 'FAILED: %s\n' "$*"; failures=$((failures + 1)); }

# A developer build installs only when asked to: the layout is the same as a release build's.
if ! TARVELLO_INSTALL_DEVELOPER_BUILD=1 cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAILED: cmake --install"
  exit 1
fi

for file in bin/tarvello bin/tarvello-reminders lib/tarvello/libtarvello_app.so \
    lib/tarvello/libtv_app_content_assets.so lib/tarvello/libonnxruntime.so.1 \
    libexec/tarvello/engined libexec/tarvello/asrd libexec/tarvello/phonemed \
    share/applications/tarvello.desktop; do
  [[ -f "$prefix/$file" ]] || fail "$file is not installed"
done
for program in bin/tarvello libexec/tarvello/engined libexec/tarvello/asrd libexec/tarvello/phonemed; do
  [[ -x "$prefix/$program" ]] || fail "$program cannot be run"
done
[[ -d "$prefix/libexec/tarvello/enginepack_QuindleEngine.bundle" ]] || fail "engined's resource folder is not installed"
# Nothing installed loads a library from the build tree or misses one.
for binary in bin/tarvello lib/tarvello/libtarvello_app.so libexec/tarvello/engined libexec/tarvello/asrd \
    libexec/tarvello/phonemed; do
  if ldd "$prefix/$binary" | grep -q "not found"; then fail "$binary misses a library: $(ldd "$prefix/$binary" | grep 'not found')"; fi
  if readelf -d "$prefix/$binary" | grep -E 'R(UN)?PATH' | grep -qF "$build"; then fail "$binary searches the build tree for libraries"; fi
done

# engined's self test from the prefix: its resources and ONNX Runtime beside it, eSpeak NG the system's.
# The bare environment still holds the runtime folder a login session has: without one the sound
# client would leave its folder in /tmp.
home="$work/home"
runtime="$work/runtime"
mkdir -p "$home"
mkdir -m 700 "$runtime"
if ! (cd / && env -i HOME="$home" XDG_RUNTIME_DIR="$runtime" PATH=/usr/bin:/bin \
      "$prefix/libexec/tarvello/engined" --selftest \
      >"$work/selftest.out" 2>"$work/selftest.err"); then
  fail "engined --selftest from the prefix: $(cat "$work/selftest.out" "$work/selftest.err")"
fi
grep -q '"onnxruntime":true' "$work/selftest.out" || fail "engined --selftest found no ONNX Runtime: $(cat "$work/selftest.out")"
grep -q '"espeak":true' "$work/selftest.out" || fail "engined --selftest found no eSpeak NG: $(cat "$work/selftest.out")"
grep -q '"ok":true' "$work/selftest.out" || fail "engined --selftest: $(cat "$work/selftest.out")"

# The host's lookup from the prefix's bin/, started elsewhere with nothing in its environment
# that names an engine file.
cp "$probe" "$prefix/bin/"
found="$(cd / && env -i HOME="$home" XDG_RUNTIME_DIR="$runtime" PATH=/usr/bin:/bin "$prefix/bin/$(basename "$probe")")"
expect() {
  grep -qF "\"$1\":\"$2\"" <<<"$found" || fail "the host's lookup gave $1 other than $2: $found"
}
expect engined "$prefix/libexec/tarvello/engined"
expect QUINDLE_ONNXRUNTIME_LIBRARY "$prefix/lib/tarvello/libonnxruntime.so.1"
expect QUINDLE_LISNOR_BINARY "$prefix/libexec/tarvello/asrd"
expect QUINDLE_PHONEMED_BINARY "$prefix/libexec/tarvello/phonemed"
expect appLibrary "$prefix/lib/tarvello/libtarvello_app.so"
if grep -qF "$build" <<<"$found"; then fail "the host's lookup reached into the build tree: $found"; fi

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "the installed layout runs from $prefix"
