#!/bin/bash
# Makes docs/screenshot.png: the window under Xvfb and openbox, a question
# posed from the examples, an answer written, the crib shown and the attempt
# counted. Needs what the tests need, and ImageMagick (Debian's imagemagick)
# to write the PNG.
#
# docs/screenshot.sh [TUDOD]    (default: build/app/tudod)
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
tudod=$(realpath "${1:-$top/build/app/tudod}")
# shellcheck source-path=SCRIPTDIR source=../tests/desktop/xsession.sh
source "$top/tests/desktop/xsession.sh"

start_session 800x600
cp "$top"/examples/*.txt "$session_dir"
(cd "$session_dir" && exec "$tudod") >/dev/null 2>&1 &
app=$!
eventually 20 sh -c "xdotool search --onlyvisible --pid $app | grep -q ."
win=$(visible_window "$app")
sleep 1

# The third file of the list, the answer pane, "Puskázok", "Megcsináltam", Y.
gesture "mousemove 0 0"
click_client "$win" 400 58
xdotool click --repeat 2 --delay 100 1
click_client "$win" 140 260
xdotool type --delay 30 "6^2 + 8^2 = 100"
xdotool key Return
xdotool type --delay 30 "c = 10 cm"
sleep 3
click_client "$win" 149 92
click_client "$win" 245 92
sleep 0.5
xdotool key y
sleep 0.5

gesture "mousemove 0 0"
read -r x y w h < <(frame_geometry "$win")
xwd -silent -root | convert xwd:- -crop "${w}x$h+$x+$y" +repage "$top/docs/screenshot.png"
xdotool key alt+F4
wait "$app"
echo "wrote $top/docs/screenshot.png"
