#!/usr/bin/python3
"""A folder of one question file on a file system that answers slowly, as a
share does: each read of the file takes READ_DELAY seconds, each listing of
the folder LIST_DELAY seconds, and each other operation in the folder (a
look-up of a name in it, an open of it or of its file, a check of a right on
its file) OTHER_DELAY seconds, none by default; a delay of "never" never
answers. The folder's own attributes and rights answer at once, so that it
can be entered. Every operation held is logged to LOG as it is asked for.
With "fast", a second question file, gyors.txt, is read at once, and its
reads are logged as "read fast". With "fail=FLAG", a listing made while the
file FLAG exists fails with EIO, as on a share that hiccups, and removes it,
so that the next one lists the folder; logged as "list failed".

slow_fs.py MOUNT_POINT READ_DELAY LIST_DELAY LOG [OTHER_DELAY] [fast] [fail=FLAG]
"""
import errno
import os
import stat
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations

DATA = "Lassan olvasott feladat\r\nA puska\r\n".encode()
NAME = "/lassu.txt"
FAST_DATA = "Gyors feladat\r\nGyors puska\r\n".encode()
FAST_NAME = "/gyors.txt"


def wait(delay):
    if delay == "never":
        threading.Event().wait()
    time.sleep(float(delay))


class SlowFolder(Operations):
    def __init__(self, read_delay, list_delay, log, other_delay, fast, fail_flag):
        self.fast = fast
        self.fail_flag = fail_flag
        self.read_delay = read_delay
        self.list_delay = list_delay
        self.other_delay = other_delay
        self.log = log
        self.guard = threading.Lock()

    def note(self, what):
        with self.guard, open(self.log, "a") as log:
            log.write(what + "\n")

    def other(self, what):
        if self.other_delay != "0":
            self.note(what)
            wait(self.other_delay)

    def getattr(self, path, fh=None):
        if path == "/":
            return dict(st_mode=stat.S_IFDIR | 0o755, st_nlink=2)
        self.other("lookup " + path)
        if path == NAME:
            return dict(st_mode=stat.S_IFREG | 0o444, st_nlink=1, st_size=len(DATA))
        if path == FAST_NAME and self.fast:
            return dict(st_mode=stat.S_IFREG | 0o444, st_nlink=1, st_size=len(FAST_DATA))
        raise FuseOSError(errno.ENOENT)

    def access(self, path, amode):
        if path != "/":
            self.other("access " + path)
        return 0

    def opendir(self, path):
        self.other("opendir " + path)
        return 0

    def open(self, path, flags):
        self.other("open " + path)
        return 0

    def readdir(self, path, fh):
        if self.fail_flag and os.path.exists(self.fail_flag):
            os.remove(self.fail_flag)
            self.note("list failed")
            raise FuseOSError(errno.EIO)
        self.note("list")
        wait(self.list_delay)
        return [".", "..", NAME[1:]] + ([FAST_NAME[1:]] if self.fast else [])

    def read(self, path, size, offset, fh):
        if path == FAST_NAME:
            self.note("read fast")
            return FAST_DATA[offset:offset + size]
        self.note("read")
        wait(self.read_delay)
        return DATA[offset:offset + size]


if __name__ == "__main__":
    mount, read_delay, list_delay, log = sys.argv[1:5]
    rest = sys.argv[5:]
    fast = "fast" in rest
    fail_flag = next((arg[len("fail="):] for arg in rest if arg.startswith("fail=")), None)
    others = [arg for arg in rest if arg != "fast" and not arg.startswith("fail=")]
    other_delay = others[0] if others else "0"
    # Direct I/O: every read reaches this process, none is served from the
    # page cache, as on a share that checks each time.
    FUSE(SlowFolder(read_delay, list_delay, log, other_delay, fast, fail_flag), mount, foreground=True, direct_io=True, ro=True)
