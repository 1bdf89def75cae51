#!/bin/bash
# The menu's start on the desktops where Qt loads its GTK platform theme
# (GNOME, Xfce; qt6-gtk-platformtheme installed), with a session bus and
# dconf's service, as a learner's desktop has them from login. In a fresh
# home and runtime folder, whether the chooser is cancelled or a folder is
# chosen in it and drilled, nothing is made or changed there, by the
# program (strace) or by a service for it (the folders as they were), and
# the program prints nothing. The theme's GLib thread runs meanwhile. The
# menu's start is the menu entry's: --choose-folder --follow.
#
# KDE, named alone, is Plasma 6's desktop (KDE_SESSION_VERSION=6), where Qt
# loads KDE's platform theme: plasma-integration on Debian 13, which the
# tests do not install (Debian 12's is Plasma 5's, for Qt 5). Its theme
# makes an OpenGL context as Qt starts, so the plain start is checked there
# too (HACKING.md, "The confinement").
#
# check_desktop_chooser.sh TUDOD EXAMPLES_DIR [GNOME|XFCE|KDE...]
set -u

if [ "${1:-}" = --case ]; then
    # On the bus of its own that dbus-run-session gives it, whose services
    # write on its standard output: what it finds goes to LOG.said.
    # --case TUDOD FOLDER DESKTOP ACTION LOG; ACTION: cancel, choose, or
    # plain (the start in the folder, without the chooser).
    tudod=$2 folder=$3 desktop=$4 action=$5 log=$6
    exec 3>"$log.said" >>"$log.services" 2>&1
    # shellcheck source-path=SCRIPTDIR source=xsession.sh
    source "$(dirname "$0")/xsession.sh"
    # The case uses the session's helpers, not a session of its own: the
    # outer script ends the session, and this shell removes only the folder
    # that sourcing made.
    trap 'rm -rf "$session_dir"' EXIT
    # What the desktop has running before any program: the accessibility
    # bus, and dconf's database, which its clients map from the runtime
    # folder.
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress >/dev/null
    gsettings get org.gnome.desktop.interface font-name >/dev/null
    gdbus call --session --dest ca.desrt.dconf --object-path /ca/desrt/dconf/Writer/user \
        --method org.freedesktop.DBus.Peer.Ping >/dev/null
    sleep 1
    snapshot() {
        find "$HOME" "$XDG_RUNTIME_DIR" -printf '%p %y %m %s %T@\n' | LC_ALL=C sort
        find "$HOME" "$XDG_RUNTIME_DIR" -type f -exec sha256sum {} + 2>/dev/null | LC_ALL=C sort
    }
    snapshot >"$log.before"
    calls=open,openat,creat,truncate,rename,renameat,renameat2,unlink,unlinkat,rmdir,mkdir,mkdirat,link,linkat
    calls=$calls,symlink,symlinkat,mknod,mknodat,chmod,fchmodat,utimensat
    theme=libqgtk3 title="A kérdések mappája" arguments=(--choose-folder --follow)
    [ "$desktop" = KDE ] && theme=KDEPlasmaPlatformTheme6 && export KDE_SESSION_VERSION=6
    [ "$action" = plain ] && title="Tudod a Vartonit?" arguments=()
    (cd "$folder" && XDG_CURRENT_DESKTOP=$desktop QT_QPA_PLATFORM=xcb exec strace -f -qq -o "$log.trace" \
        -e signal=none -e trace="$calls" "$tudod" "${arguments[@]}") >"$log.out" 2>"$log.err" &
    traced=$!
    app=""
    eventually 20 sh -c "pgrep -P $traced >/dev/null" && app=$(pgrep -P "$traced" | head -n 1)
    chooser=""
    [ -n "$app" ] && eventually 20 sh -c "xdotool search --onlyvisible --pid $app | grep -q ." &&
        chooser=$(xdotool search --onlyvisible --pid "$app" | head -n 1)
    if [ -z "$chooser" ] || [ "$(xdotool getwindowname "$chooser")" != "$title" ]; then
        echo "no window titled $title" >&3
        kill "$traced" 2>/dev/null
        exit 1
    fi
    # The desktop's platform theme, or the case is not the one it is for.
    grep -q "platformthemes/$theme" "/proc/$app/maps" || echo "no $theme platform theme" >&3
    grep -qx gmain /proc/"$app"/task/*/comm && echo "# GLib's thread runs" >>"$log.services"
    sleep 0.5
    if [ "$action" = plain ]; then
        kill "$app"
    elif [ "$action" = cancel ]; then
        xdotool key Escape
        eventually 20 sh -c "! kill -0 $app" || echo "the program did not end on Cancel" >&3
    else
        xdotool type --delay 30 "$folder"
        sleep 0.3
        xdotool key Return
        eventually 20 sh -c "xdotool search --onlyvisible --pid $app --name '^Tudod a Vartonit' | grep -q ." ||
            echo "no drill window" >&3
        sleep 1
        kill "$app"
    fi
    wait "$traced"
    snapshot >"$log.after"
    diff "$log.before" "$log.after" >"$log.changed" || echo "made or changed: $(grep -c '^>' "$log.changed")" >&3
    # Opens for writing, and any other call that worked; but for the device
    # files that the confinement leaves writable, whose opening makes or
    # changes no file. A call that another thread's interrupted is split in
    # two ("<unfinished ...>", "<... NAME resumed>"), and judged joined.
    grep -v '^[0-9]* +++\|^[0-9]* ---' "$log.trace" | awk '
        / <unfinished \.\.\.>$/ { started[$1] = $0; sub(/ <unfinished \.\.\.>$/, "", started[$1]); next }
        $2 == "<..." && $4 ~ /^resumed>/ {
            rest = $0; sub(/^[^>]*resumed>/, "", rest); $0 = started[$1] rest; delete started[$1]
        }
        { call = $2; sub(/\(.*/, "", call); result = $0; sub(/.*\) += /, "", result) }
        call ~ /^(open|openat)$/ && $0 ~ /"\/dev\/(null|udmabuf|dri\/[^"\/]*)"/ && $0 !~ /O_CREAT/ { next }
        call ~ /^(open|openat|creat)$/ { if ($0 ~ /O_(WRONLY|RDWR|CREAT|TRUNC|APPEND)/ || call == "creat") print; next }
        result !~ /^-1 / { print }' >"$log.offences"
    [ -s "$log.offences" ] && echo "the program tried to write: $(head -n 3 "$log.offences")" >&3
    [ -s "$log.out" ] || [ -s "$log.err" ] && echo "printed: $(cat "$log.out" "$log.err")" >&3
    exit 0
fi

tudod=$(realpath "$1")
examples=$(realpath "$2")
shift 2
desktops=("$@")
[ ${#desktops[@]} -gt 0 ] || desktops=(GNOME XFCE)
# shellcheck source-path=SCRIPTDIR source=xsession.sh
source "$(dirname "$0")/xsession.sh"
# shellcheck source-path=SCRIPTDIR source=checks.sh
source "$(dirname "$0")/checks.sh"
for tool in dbus-run-session gdbus gsettings strace; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
done
# platform_theme NAME: Qt 6's platform theme of that name is installed.
platform_theme() { find /usr/lib -path "*qt6/plugins/platformthemes/$1.so" | grep -q .; }
if [ ! -e /usr/share/dbus-1/services/ca.desrt.dconf.service ] || ! platform_theme libqgtk3; then
    echo "dconf-service or qt6-gtk-platformtheme is missing: run scripts/install-deps.sh" >&2
    exit 1
fi
if [[ " ${desktops[*]} " == *" KDE "* ]] && ! platform_theme KDEPlasmaPlatformTheme6; then
    echo "Plasma 6's platform theme is missing: apt-get install plasma-integration (Debian 13)" >&2
    exit 1
fi
start_session 1024x768
folder=$session_dir/questions
mkdir -p "$folder"
cp "$examples"/*.txt "$folder"

for desktop in "${desktops[@]}"; do
    actions=(cancel choose)
    [ "$desktop" = KDE ] && actions=(plain "${actions[@]}")
    for action in "${actions[@]}"; do
        home=$session_dir/$desktop-$action-home
        runtime=$session_dir/$desktop-$action-runtime
        mkdir -p "$home" "$runtime"
        chmod 700 "$runtime"
        log=$session_dir/$desktop-$action
        env -u DBUS_SESSION_BUS_ADDRESS -u XDG_CONFIG_HOME HOME="$home" XDG_RUNTIME_DIR="$runtime" \
            dbus-run-session -- bash "$0" --case "$tudod" "$folder" "$desktop" "$action" "$log" >>"$log.services" 2>&1
        status=$?
        said=$(cat "$log.said" 2>/dev/null)
        [ -n "$said" ] && printf '%s\n' "$said" | sed 's/^/# /'
        case $action in
        plain) what="the plain start" ;;
        cancel) what="the chooser cancelled" ;;
        choose) what="a folder chosen and drilled" ;;
        esac
        check "$desktop, $what: nothing written or printed" test "$status" -eq 0 -a -z "$said"
    done
done
[ "$failures" -eq 0 ]
