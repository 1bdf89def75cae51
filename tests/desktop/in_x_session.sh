#!/bin/bash
# Runs a command in a private X session (Xvfb and openbox, xsession.sh),
# on Qt's X11 platform, and ends with the command's status.
# in_x_session.sh COMMAND [ARGUMENT...]
set -u

# shellcheck source-path=SCRIPTDIR source=xsession.sh
source "$(dirname "$0")/xsession.sh"
start_session 1024x768
QT_QPA_PLATFORM=xcb "$@"
status=$?
end_session
exit "$status"
