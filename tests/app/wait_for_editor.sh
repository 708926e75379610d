# Sourced by the app tests' scripts inside their virtual display.
#
#   wait_for_editor <pid> <work folder>
# Waits (up to 30 s) until the app's editor is on screen: enough of its background colour kBg
# (#08090B) shows. Fails, with the app's log (<work>/app.log), if the app quits first. Leaves the last
# look at the screen in <work>/probe.png.
wait_for_editor() {
    local pid=$1 work=$2 count
    for _ in $(seq 1 60); do
        sleep 0.5
        kill -0 "$pid" 2>/dev/null || { echo "the app quit on its own"; cat "$work/app.log"; exit 1; }
        import -window root "$work/probe.png" 2>/dev/null || continue
        count=$(convert "$work/probe.png" -fill black +opaque "#08090B" -fill white -opaque "#08090B" \
            -format "%[fx:round(mean*w*h)]" info: 2>/dev/null || echo 0)
        [ "${count:-0}" -gt 20000 ] && return 0
    done
}
