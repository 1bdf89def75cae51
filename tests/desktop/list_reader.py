#!/usr/bin/python3
"""The program's file list as a client of the accessibility bus reads it, as
a screen reader or a testing tool does.

list_reader.py PID chosen
    prints the chosen name and "shown" when it lies within the list's
    visible rows, "hidden" when it does not
list_reader.py PID read SECONDS
    reads the list's rows one by one, again and again, for SECONDS, each
    pass as far as the count it began with; prints how many of the rows it
    asked for were gone by then
"""
import sys
import time

import pyatspi


def file_list(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != pid:
            continue
        found = pyatspi.findDescendant(
            app, lambda node: node is not None and node.getRole() == pyatspi.ROLE_LIST)
        if found is not None:
            return found
    return None


def wait_for_list(pid):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        found = file_list(pid)
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit("no file list of process %d on the accessibility bus" % pid)


def chosen(names):
    # Qt 6.4's list has no selection interface: its rows tell.
    rows = [names.getChildAtIndex(index) for index in range(names.childCount)]
    picked = [row for row in rows if row is not None and row.getState().contains(pyatspi.STATE_SELECTED)]
    if len(picked) != 1:
        print("none" if not picked else "several")
        return
    inner = picked[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    outer = names.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    shown = outer.y <= inner.y and inner.y + inner.height <= outer.y + outer.height
    print(picked[0].name, "shown" if shown else "hidden")


def read(names, seconds):
    gone = 0
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for index in range(names.childCount):
            if names.getChildAtIndex(index) is None:
                gone += 1
    print(gone)


if __name__ == "__main__":
    names = wait_for_list(int(sys.argv[1]))
    if sys.argv[2] == "chosen":
        chosen(names)
    else:
        read(names, float(sys.argv[3]))
