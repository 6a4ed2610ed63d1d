"""A small FTP server for the upload tests.

Listens on 127.0.0.1 at a free port and prints "PORT <n>" once it accepts
connections. Users come as --user NAME PASSWORD HOME PERM (PERM as pyftpdlib
spells permissions: "elradfmwMT" may write, "elr" may only read). Refused
logins are answered at once. Every session event is appended to --events as
one line: "connect", "login NAME", "login-failed NAME", "received NAME",
"incomplete NAME", "quit", "disconnect". Stop it with SIGTERM.
"""

import argparse
import logging
import os
import signal

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--user", nargs=4, action="append", default=[],
                        metavar=("NAME", "PASSWORD", "HOME", "PERM"))
    parser.add_argument("--events", required=True)
    args = parser.parse_args()

    logging.basicConfig(level=logging.CRITICAL)

    authorizer = DummyAuthorizer()
    for name, password, home, perm in args.user:
        authorizer.add_user(name, password, home, perm=perm)

    events = open(args.events, "a", buffering=1)

    def event(text):
        events.write(text + "\n")
        events.flush()

    class Handler(FTPHandler):
        auth_failed_timeout = 0  # refuse a bad login at once

        def on_connect(self):
            event("connect")

        def on_disconnect(self):
            event("disconnect")

        def on_login(self, username):
            event("login " + username)

        def handle_auth_failed(self, msg, password):
            # Written before the refusal goes out, so a client that has seen
            # it finds it here.
            event("login-failed " + self.username)
            return FTPHandler.handle_auth_failed(self, msg, password)

        def on_file_received(self, file):
            event("received " + os.path.basename(file))

        def on_incomplete_file_received(self, file):
            event("incomplete " + os.path.basename(file))

        def ftp_QUIT(self, line):
            event("quit")
            return FTPHandler.ftp_QUIT(self, line)

    Handler.authorizer = authorizer
    server = FTPServer(("127.0.0.1", 0), Handler)

    # SIGTERM keeps its default action: the kernel ends the process at once,
    # whatever the loop is doing. A handler of Python's own would run only
    # between bytecodes, and a SIGTERM landing after the loop's last check
    # and before its wait (an idle server waits with no time-out) would
    # wait with it, for ever. The events file holds every line already (it
    # is flushed per event).
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
