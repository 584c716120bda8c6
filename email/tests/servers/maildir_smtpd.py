#!/usr/bin/python3
"""An SMTP server on loopback that stores every message it accepts in a Maildir.

Usage: maildir_smtpd.py PORT MAILDIR [--tls CERT KEY] [--size BYTES]
With --tls the server offers STARTTLS with the given certificate.
"""
import asyncio
import mailbox
import ssl
import sys

from aiosmtpd.smtp import SMTP


class MaildirHandler:
    def __init__(self, path):
        self.maildir = mailbox.Maildir(path, create=False)

    async def handle_DATA(self, server, session, envelope):
        self.maildir.add(envelope.original_content)
        return "250 Message accepted for delivery"


def main():
    port = int(sys.argv[1])
    handler = MaildirHandler(sys.argv[2])
    context = None
    size = 33554432
    args = sys.argv[3:]
    while args:
        if args[0] == "--tls":
            context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            context.load_cert_chain(args[1], args[2])
            args = args[3:]
        elif args[0] == "--size":
            size = int(args[1])
            args = args[2:]
        else:
            sys.exit("unknown option " + args[0])

    def factory():
        return SMTP(handler, hostname="localhost", tls_context=context,
                    require_starttls=False, data_size_limit=size)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", port))
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    main()
