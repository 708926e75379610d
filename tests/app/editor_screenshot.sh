#!/usr/bin/env bash
# Starts the standalone app under a virtual display with a throw-away home folder, takes a screenshot
# of the screen once the window is up, and checks that the editor is there: its background and panel
# colours at their places, and the whole window content close to the headless golden render of the
# Arabic editor at its defaults (which also shows its texts joined and in reading order).
# Quits the app with Ctrl-C (an orderly quit) and keeps the screenshot.
#
#   editor_screenshot.sh <app> <artefact folder> <golden png>
set -euo pipefail

app="$1"
artefacts="$2"
golden="$3"
mkdir -p "$artefacts"
shot="$artefacts/app_screenshot.png"
rm -f "$shot" "$artefacts/app_editor.png"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Run the app under its own name in our folder, so that nothing looking for the build's binary by
# its path (another app test running at the same time) mistakes this instance for its own.
ln -s "$app" "$work/Mirvane"
cp "$(dirname "$0")/wait_for_editor.sh" "$work/"

cat >"$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
# Runs inside the virtual display.
set -u
work="$1"
shot="$2"
"$work/Mirvane" >"$work/app.log" 2>&1 &
pid=$!
source "$work/wait_for_editor.sh"
wait_for_editor "$pid" "$work" # then let it settle
sleep 2
import -window root "$shot"
kill -INT "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || { echo "the app exited with status $status"; cat "$work/app.log"; exit 1; }
INSIDE
chmod +x "$work/inside.sh"

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    xvfb-run -a -n 151 -s "-screen 0 1280x900x24" "$work/inside.sh" "$work" "$shot"
[ -f "$shot" ] || { echo "no screenshot"; exit 1; }

# Where is the editor? The bounding box of its background colour.
read -r left top width height <<<"$(convert "$shot" -fill black +opaque "#08090B" -fill white -opaque "#08090B" \
    -trim -format "%[fx:page.x] %[fx:page.y] %w %h" info:)"
echo "editor background found at ${left},${top}, ${width} x ${height}"
[ "$width" -eq 880 ] && [ "$height" -eq 506 ] || { echo "expected an 880 x 506 editor"; exit 1; }

pixel() { convert "$shot" -format "%[hex:p{$(($left + $1)),$(($top + $2))}]" info: | cut -c1-6; }
expect() {
    local got
    got=$(pixel "$1" "$2")
    [ "${got^^}" = "$3" ] || { echo "pixel $1,$2 of the editor is #$got, expected #$3 ($4)"; exit 1; }
}
near() {
    local got
    got=$(pixel "$1" "$2")
    local dr=$((16#${got:0:2} - 16#${3:0:2})) dg=$((16#${got:2:2} - 16#${3:2:2})) db=$((16#${got:4:2} - 16#${3:4:2}))
    for d in $dr $dg $db; do
        [ "${d#-}" -le 3 ] || { echo "pixel $1,$2 of the editor is #$got, expected about #$3 ($4)"; exit 1; }
    done
}
expect 2 2 08090B "background"
expect 30 200 080A0E "meter"
expect 128 300 45484B "dark divider"
expect 129 300 6F7276 "light divider"
expect 534 300 07101A "keyboard"
golden_pixel() { convert "$golden" -format "%[hex:p{$1,$2}]" info: | cut -c1-6; }
near 125 240 "$(golden_pixel 125 240)" "panel gradient, top"
near 125 375 "$(golden_pixel 125 375)" "panel gradient, bottom"

convert "$shot" -crop "880x506+${left}+${top}" +repage "$artefacts/app_editor.png"
# Mean absolute error over the whole editor, 0..1. The middle of the meter is left out: with no audio
# device on this machine the app says so there after two seconds.
mask='rectangle 72,98 807,173'
convert "$artefacts/app_editor.png" -fill black -draw "$mask" "$work/app_masked.png"
convert "$golden" -fill black -draw "$mask" "$work/golden_masked.png"
# compare exits 1 whenever the images differ at all; the threshold below is what decides.
mae=$( (compare -metric MAE "$work/app_masked.png" "$work/golden_masked.png" null: 2>&1 || true) | sed -E 's/.*\((.*)\).*/\1/')
echo "mean difference from the golden render: $mae"
awk -v m="$mae" 'BEGIN { exit !(m < 0.01) }' || { echo "the app's editor differs from the golden render"; exit 1; }

# The maqam box alone: the Arabic name, shaped as in the headless render.
convert "$artefacts/app_editor.png" -crop 190x24+544+355 +repage "$work/box_app.png"
convert "$golden" -crop 190x24+544+355 +repage "$work/box_golden.png"
box=$( (compare -metric MAE "$work/box_app.png" "$work/box_golden.png" null: 2>&1 || true) | sed -E 's/.*\((.*)\).*/\1/')
echo "maqam box difference: $box"
awk -v m="$box" 'BEGIN { exit !(m < 0.01) }' || { echo "the maqam box text differs from the golden render"; exit 1; }
echo "editor shown by the app; screenshot kept at $shot"
