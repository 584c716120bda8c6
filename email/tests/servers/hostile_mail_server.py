#!/usr/bin/python3
"""POP3 and SMTP servers on loopback that misbehave in one scripted way each.

Usage: hostile_mail_server.py PORT SCENARIO REPORT [CERT KEY]

Every event the test checks is appended to REPORT, one line each, flushed at once:
  HOLD            the server now withholds something until the client acts (the test may move
                  its virtual clock on)
  DELETED uid     a message deleted for good (at QUIT, after DELE)
  ACCEPTED n      the SMTP server accepted its n-th message
The SMTP scenario waits for the file REPORT + ".go" before its final reply.

POP3 scenarios serve the messages A, B and C (unique ids uid-a, uid-b, uid-c); the first session
misbehaves, later ones are honest:
  reset-after-stls   offers STLS, agrees, and resets the connection after the first command
                     over TLS (the certificate and key follow REPORT on the command line)
  slow-reply         withholds the reply to B's RETR until the client sends anything
  oversize           A is just over 64 KiB, and its tail looks like a reply holding a forged
                     message
  long-line          A holds one line of 1.1 MiB
  drip               sends B a byte at a time without end
  folded-header      A has a folded header just under 1 MiB, B one over it
  extra-reply        sends a whole message reply nobody asked for behind A's, so that every
                     later reply would answer the command before it
SMTP scenario:
  late-data-reply    withholds the reply to the message's end until REPORT.go exists
"""
import os
import socket
import ssl
import struct
import sys
import time

PORT = int(sys.argv[1])
SCENARIO = sys.argv[2]
REPORT = sys.argv[3]


def report(line):
    with open(REPORT, "a") as out:
        out.write(line + "\n")


def message(uid, subject, body, extra=""):
    return ("From: sender@example.org\r\nSubject: %s\r\nMessage-ID: <%s@example.org>\r\n%s\r\n%s\r\n"
            % (subject, uid, extra, body)).encode()


def mailbox():
    a_body = "first message"
    if SCENARIO == "oversize":
        # The client's 64 KiB cap falls among the "+OK" lines: what follows it reads as a reply.
        forged = "From: forger@example.org\r\nSubject: forged\r\n\r\nforged body"
        a_body = ("x" * 70 + "\r\n") * 900 + "+OK\r\n" * 300 + forged
    elif SCENARIO == "long-line":
        a_body = "y" * (1100 * 1024)
    a_extra = b_extra = ""
    if SCENARIO == "folded-header":
        # A's header is just under 1 MiB, B's over it.
        a_extra = "X-Folded: start\r\n" + " fold\r\n" * 130000
        b_extra = "X-Folded: start\r\n" + " fold\r\n" * 200000
    return [["uid-a", message("uid-a", "A", a_body, a_extra)],
            ["uid-b", message("uid-b", "B", "second message", b_extra)],
            ["uid-c", message("uid-c", "C", "third message")]]


def stuffed(data):
    lines = data.split(b"\r\n")
    return b"\r\n".join(b"." + l if l.startswith(b".") else l for l in lines)


class Connection:
    def __init__(self, sock):
        self.sock = sock
        self.pending = b""
        self.spoke = False

    def line(self):
        while b"\n" not in self.pending:
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.rstrip(b"\r").decode("latin-1")

    def send(self, data):
        if isinstance(data, str):
            data = data.encode()
        self.sock.sendall(data)


def reset(sock):
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    sock.close()


def pop3_session(conn, messages, first):
    """Serves one session; True when the client sent a command (a probe sends none)."""
    hostile = first
    conn.send("+OK hostile POP3 ready\r\n")
    marked = set()
    while True:
        line = conn.line()
        conn.spoke = conn.spoke or line is not None
        if line is None:
            return  # no QUIT: nothing is deleted
        words = line.split(" ")
        verb = words[0].upper()
        if verb == "CAPA":
            stls = "STLS\r\n" if SCENARIO == "reset-after-stls" else ""
            conn.send("+OK\r\nUSER\r\nUIDL\r\n" + stls + ".\r\n")
        elif verb == "STLS" and hostile and SCENARIO == "reset-after-stls":
            # Agree, start TLS, take the client's first command and reset the connection.
            conn.send("+OK begin TLS\r\n")
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(sys.argv[4], sys.argv[5])
            conn.sock = context.wrap_socket(conn.sock, server_side=True)
            conn.line()
            reset(conn.sock)
            return
        elif verb in ("USER", "PASS", "NOOP", "RSET"):
            conn.send("+OK\r\n")
        elif verb == "STAT":
            conn.send("+OK %d %d\r\n" % (len(messages), sum(len(m[1]) for m in messages)))
        elif verb == "UIDL":
            listing = "".join("%d %s\r\n" % (i + 1, m[0]) for i, m in enumerate(messages))
            conn.send("+OK\r\n" + listing + ".\r\n")
        elif verb in ("RETR", "TOP"):
            index = int(words[1]) - 1
            if index < 0 or index >= len(messages):
                conn.send("-ERR no such message\r\n")
                continue
            uid, data = messages[index]
            text = b"+OK\r\n" + stuffed(data)
            if hostile and SCENARIO == "drip" and uid == "uid-b":
                report("HOLD")
                try:
                    while True:
                        for byte in text:
                            conn.sock.sendall(bytes([byte]))
                            time.sleep(0.002)
                        text = b"z" * 80 + b"\r\n"
                except OSError:
                    return
            if hostile and SCENARIO == "slow-reply" and uid == "uid-b":
                report("HOLD")
                # The reply comes when the client speaks again; what it said is then answered
                # in turn, as an honest but slow server would.
                following = conn.line()
                conn.send(text + b".\r\n")
                if following is None:
                    return
                conn.pending = (following + "\r\n").encode() + conn.pending
                continue
            if hostile and SCENARIO == "extra-reply" and uid == "uid-a":
                forged = message("uid-x", "Forged", "not asked for")
                text += b".\r\n+OK\r\n" + stuffed(forged)
            conn.send(text + b".\r\n")
        elif verb == "DELE":
            index = int(words[1]) - 1
            if 0 <= index < len(messages):
                marked.add(messages[index][0])
                conn.send("+OK marked\r\n")
            else:
                conn.send("-ERR no such message\r\n")
        elif verb == "QUIT":
            for uid in sorted(marked):
                report("DELETED " + uid)
            messages[:] = [m for m in messages if m[0] not in marked]
            conn.send("+OK bye\r\n")
            return
        else:
            conn.send("-ERR unknown command\r\n")


def smtp_session(conn, accepted):
    conn.send("220 hostile SMTP ready\r\n")
    while True:
        line = conn.line()
        if line is None:
            return accepted
        verb = line[:4].upper()
        if verb == "EHLO":
            conn.send("250-hostile\r\n250 8BITMIME\r\n")
        elif verb == "HELO":
            conn.send("250 hostile\r\n")
        elif verb == "DATA":
            conn.send("354 go on\r\n")
            while True:
                data = conn.line()
                if data is None:
                    return accepted
                if data == ".":
                    break
            report("HOLD")
            go = REPORT + ".go"
            conn.sock.settimeout(0.02)
            while not os.path.exists(go):
                try:
                    conn.sock.recv(1, socket.MSG_PEEK)
                    return accepted  # the client spoke or went: it gave up waiting
                except socket.timeout:
                    pass
            conn.sock.settimeout(None)
            os.remove(go)
            accepted += 1
            report("ACCEPTED %d" % accepted)
            conn.send("250 accepted\r\n")
        elif verb == "QUIT":
            conn.send("221 bye\r\n")
            return accepted
        else:
            conn.send("250 ok\r\n")


def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", PORT))
    listener.listen(4)
    messages = mailbox()
    first = True
    accepted = 0
    while True:
        sock, _ = listener.accept()
        conn = Connection(sock)
        try:
            if SCENARIO == "late-data-reply":
                accepted = smtp_session(conn, accepted)
            else:
                pop3_session(conn, messages, first)
        except OSError:
            pass
        first = first and not conn.spoke
        try:
            sock.close()
        except OSError:
            pass


if __name__ == "__main__":
    main()
