#!/usr/bin/env bash
# The install rules: a prefix install and a user install into a scratch prefix and home, then an LV2
# host library (lv2info) and the VST3 layout confirm that hosts would find what was installed.
# Usage: install_test.sh BUILD_DIR
set -u

build=$1
uri="https://mirvane.example.org/plugins/mirvane"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

expect_file() {
    if [ -f "$1" ]; then echo "  $1"; else echo "FAILED: missing $1"; failed=1; fi
}

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log"; echo "FAILED: cmake --install --prefix"; exit 1; }
mkdir -p "$work/home"
HOME="$work/home" cmake --install "$build" --component user >"$work/user.log" 2>&1 \
    || { cat "$work/user.log"; echo "FAILED: cmake --install --component user"; exit 1; }

echo "installed:"
for root in "$work/prefix/lib/lv2" "$work/home/.lv2"; do
    for f in manifest.ttl dsp.ttl ui.ttl libMirvane.so; do expect_file "$root/Mirvane.lv2/$f"; done
done
for root in "$work/prefix/lib/vst3" "$work/home/.vst3"; do
    expect_file "$root/Mirvane.vst3/Contents/x86_64-linux/Mirvane.so"
done
expect_file "$work/prefix/bin/Mirvane"

# A user install must be what an LV2 host finds under ~/.lv2, with its binary there.
info=$(LV2_PATH="$work/home/.lv2:/usr/lib/lv2" lv2info "$uri" 2>&1)
if ! printf '%s\n' "$info" | grep -q "Binary: *file://$work/home/.lv2/Mirvane.lv2/libMirvane.so"; then
    printf '%s\n' "$info" | head -20
    echo "FAILED: lv2info does not find the plug-in in ~/.lv2"
    failed=1
fi
printf '%s\n' "$info" | grep -E $'^\t(Name|Class|Has latency):' | sed $'s/^\t/lv2info: /'

[ $failed -eq 0 ] && echo "ok"
exit $failed
