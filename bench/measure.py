#!/usr/bin/env python3
"""Runs one command and prints its wall-clock seconds, peak resident memory in KiB and exit status.

Usage: measure.py [--stdin BYTES] [--cwd DIR] -- COMMAND [ARGS...]

For machines without GNU time. Standard output of the command goes to /dev/null. BYTES is
written with Python escapes, so that --stdin 'IN.CSV\\rOUT\\r' feeds two answers, each ended by a
carriage return, through a pipe.

The peak memory is the ru_maxrss that wait4 reports. A process forked from this interpreter
would inherit the interpreter's resident size into that figure, so the command is started by a
small shell in the background instead; this process becomes its subreaper and waits for it
itself.
"""

import ctypes
import os
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def main():
    args = sys.argv[1:]
    stdin = None
    cwd = None
    while args and args[0] != "--":
        if args[0] == "--stdin":
            stdin = args[1].encode("latin-1").decode("unicode_escape").encode("latin-1")
            args = args[2:]
        elif args[0] == "--cwd":
            cwd = args[1]
            args = args[2:]
        else:
            sys.exit("measure.py: unknown option " + args[0])
    command = args[1:]
    if not command:
        sys.exit("measure.py: no command")

    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("measure.py: prctl failed")

    # The background job keeps the shell's standard input through descriptor 3: a background
    # job of a shell without job control would otherwise read /dev/null.
    launcher = ["sh", "-c", 'exec 3<&0; "$@" <&3 3<&- & exit 0', "sh"] + command
    read_end, write_end = os.pipe()
    with open(os.devnull, "wb") as devnull:
        start = time.perf_counter()
        shell = subprocess.Popen(launcher, cwd=cwd, stdin=read_end, stdout=devnull)
        os.close(read_end)
        if stdin is not None:
            os.write(write_end, stdin)
        os.close(write_end)
        shell.wait()
        _, status, usage = os.wait4(-1, 0)
        seconds = time.perf_counter() - start
    print("%.4f %d %d" % (seconds, usage.ru_maxrss, os.waitstatus_to_exitcode(status)))


if __name__ == "__main__":
    main()
