#!/usr/bin/python3
"""A folder of one question file on a file system that answers slowly, as a
share does: each read of the file takes READ_DELAY seconds, each listing of
the folder LIST_DELAY seconds; a delay of "never" never answers. Every read
and listing is logged to LOG as it is asked for. With "fast", a second
question file, gyors.txt, is read at once, and its reads are logged as
"read fast".

slow_fs.py MOUNT_POINT READ_DELAY LIST_DELAY LOG [fast]
"""
import errno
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
    def __init__(self, read_delay, list_delay, log, fast):
        self.fast = fast
        self.read_delay = read_delay
        self.list_delay = list_delay
        self.log = log
        self.guard = threading.Lock()

    def note(self, what):
        with self.guard, open(self.log, "a") as log:
            log.write(what + "\n")

    def getattr(self, path, fh=None):
        if path == "/":
            return dict(st_mode=stat.S_IFDIR | 0o755, st_nlink=2)
        if path == NAME:
            return dict(st_mode=stat.S_IFREG | 0o444, st_nlink=1, st_size=len(DATA))
        if path == FAST_NAME and self.fast:
            return dict(st_mode=stat.S_IFREG | 0o444, st_nlink=1, st_size=len(FAST_DATA))
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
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
    fast = sys.argv[5:6] == ["fast"]
    # Direct I/O: every read reaches this process, none is served from the
    # page cache, as on a share that checks each time.
    FUSE(SlowFolder(read_delay, list_delay, log, fast), mount, foreground=True, direct_io=True, ro=True)
