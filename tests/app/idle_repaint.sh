#!/usr/bin/env bash
# The app's window stops waking the app once it has nothing left to paint; this checks that it still
# paints when something changes afterwards. Under a virtual display: the app starts, the mouse is
# moved off its window, and the window is left idle for long enough; then the mouse rests on the
# correction knob, whose tooltip must appear on screen, and leaves again, and the tip must go.
# Leaves the three screenshots (idle, hover, left) in the artefact folder.
#
#   idle_repaint.sh <app> <artefact folder>
set -euo pipefail

app=$(realpath "$1")
artefacts="$2"
mkdir -p "$artefacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$app" "$work/Mirvane" # its own name, as in editor_screenshot.sh
cp "$(dirname "$0")/wait_for_editor.sh" "$work/"

cat >"$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
# Runs inside the virtual display.
set -u
work="$1"
artefacts="$2"
xdotool mousemove 1279 899 # a corner the window does not cover
"$work/Mirvane" >"$work/app.log" 2>&1 &
pid=$!
source "$work/wait_for_editor.sh"
wait_for_editor "$pid" "$work"
read -r left top <<<"$(convert "$work/probe.png" -fill black +opaque "#08090B" -fill white -opaque "#08090B" \
    -trim -format "%[fx:page.x] %[fx:page.y]" info:)"
echo "$left $top" >"$work/editor_at.txt"
# The no-device message comes after 2 s; 3 s after its last paint the window has nothing left to do.
sleep 8
import -window root "$artefacts/idle_before_hover.png"
xdotool mousemove $((left + 72)) $((top + 317)) # the correction knob
sleep 2.5                                          # the tip comes after 0.7 s
import -window root "$artefacts/idle_hover.png"
xdotool mousemove 1279 899
sleep 1.5
import -window root "$artefacts/idle_left.png"
kill -INT "$pid"
wait "$pid"
INSIDE
chmod +x "$work/inside.sh"

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    xvfb-run -a -n 152 -s "-screen 0 1280x900x24" "$work/inside.sh" "$work" "$artefacts"
[ -f "$artefacts/idle_left.png" ] || { echo "no screenshots"; exit 1; }
read -r left top <"$work/editor_at.txt"

# Pixels of the editor that differ between two screenshots.
changed() {
    compare -metric AE -fuzz 2% "$artefacts/$1" "$artefacts/$2" -crop "880x506+${left}+${top}" null: 2>&1 |
        sed -E 's/^([0-9]+).*/\1/' || true
}
shown=$(changed idle_before_hover.png idle_hover.png)
gone=$(changed idle_before_hover.png idle_left.png)
echo "pixels changed by the tooltip: $shown; left behind once the mouse left: $gone"
[ "$shown" -gt 1000 ] || { echo "after the idle time, the tooltip did not reach the screen"; exit 1; }
[ "$gone" -lt 200 ] || { echo "the tooltip stayed on screen after the mouse left"; exit 1; }
