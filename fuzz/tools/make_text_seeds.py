#!/usr/bin/env python3
"""Writes the seed inputs of the text and serial fuzz targets into fuzz/corpus/ from the
project's own fixtures: the settings files of app/tests/fixtures, a config.txt holding every
key of robot/config_keys.h at its default, and well-formed board replies. Run from the
repository's top folder; the library file seeds are made by make_library_seeds.cpp."""

import pathlib
import re

top = pathlib.Path(__file__).resolve().parents[2]
corpus = top / "fuzz" / "corpus"


def write(target, name, data):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


fixtures = sorted((top / "app" / "tests" / "fixtures").glob("*.ini"))

# INI engine: the fixtures as they are, and in the other line-end style.
for f in fixtures:
    text = f.read_bytes()
    write("ini_document", f.stem, text)
    lf = text.replace(b"\r\n", b"\n")
    write("ini_document", f.stem + "-crlf", lf.replace(b"\n", b"\r\n"))
    write("ini_document", f.stem + "-lf", lf)

# Settings start-up: choice byte (bit 0: the older file), payload count, payloads, the text.
def payload(key, value):
    return bytes([len(key) + 1 + len(value)]) + key + b"\0" + value

for f in fixtures:
    text = f.read_bytes()
    write("settings_startup", f.stem + "-current", b"\0\0" + text)
    write("settings_startup", f.stem + "-older", b"\1\0" + text.replace(b"[ORVO]", b"[kelvVision]"))
write("settings_startup", "payloads",
      b"\0\3" + payload(b"CameraName", b"Hall\0") + payload(b"RCPort", b"\x28\x23\0\0")
      + payload(b"AvoidanceK0", b"\0\0\0\0\0\0\xf0\x3f") + fixtures[0].read_bytes())

# config.txt: every key at its default, by section.
keys = (top / "robot" / "config_keys.h").read_text()
sections = {}
for kind, section, key, default in re.findall(
        r'ConfigKey<(\w[\w:]*)>\s+\w+\{\s*"([^"]*)",\s*"([^"]*)",\s*([^}]*)\}', keys, re.S):
    default = default.strip().strip('"')
    if kind == "bool":
        default = "1" if default == "true" else "0"
    default = re.sub(r"\s*\*\s*kDegree", "", default)
    sections.setdefault(section, []).append(f"{key}={default}")
config = "".join(f"[{s}]\r\n" + "".join(f"{line}\r\n" for line in lines) + "\r\n"
                 for s, lines in sections.items())
for choice in (0, 0x13, 0x25):
    write("config_file", f"defaults-{choice:02x}", bytes([choice]) + config.encode())
write("config_file", "control", b"\x07[control]\r\nactive_controller=goto_xy\r\n"
      b"control_interval=0.02\r\n[goto_xy]\r\nmax_velocity=15\r\nmin_velocity=4\r\n"
      b"[rotate]\r\nmax_velocity=0.5\r\nturn_factor=0.4\r\n[debug]\r\nrotation=10\r\n")

# Serial replies: status, checksum (all bytes add up to 0), words high byte first.
def reply(status, *words):
    body = [status, 0]
    for w in words:
        body += [w >> 8 & 0xFF, w & 0xFF]
    body[1] = -sum(body) & 0xFF
    return bytes([len(body)] + body)

# Commands by number as the target picks them, each with a well-formed reply.
good = {0: reply(0, 0x4121, 0x0231), 1: reply(0, 0x0001, 0x2345), 2: reply(0, 0xFFFF, 0x0000),
        3: reply(0, 0x0800), 4: reply(0, 0x8123), 5: reply(0, 0x00FF), 6: reply(0, 0x0000),
        8: reply(0), 9: reply(0)}
write("serial_reply", "good-replies",
      b"\0" + b"".join(bytes([c]) + r for c, r in list(good.items())[:6]))
write("serial_reply", "reset", b"\0\x07" + reply(0) + b"\x63" + reply(0, 0x0001))
write("serial_reply", "refused", b"\0\x01" + reply(5) + b"\x03" + good[3])
bad = bytearray(good[4])
bad[2] ^= 1
write("serial_reply", "bad-checksum-then-good", b"\1\x04" + bytes(bad) + b"\x63" + good[4])
write("serial_reply", "short-reply", b"\0\x01" + bytes([2, 0, 0]) + b"\x02" + good[2])

# Behaviour files: the fixtures of every version.
for f in sorted((top / "behaviors" / "tests" / "fixtures").glob("*.rbt")):
    write("behavior_file", f.stem, f.read_bytes())

# Image payloads: choice byte (bit 0: named), then a tagged or named payload of a small image.
def le32(v):
    return v.to_bytes(4, "little")

pixels_3x2 = bytes(range(1, 25))  # rows of 9 bytes padded to 12
write("image_payload", "tagged-3x2", b"\0" + le32(5) + le32(3) + le32(2) + pixels_3x2)
write("image_payload", "named-3x2", b"\1" + b"red ball\0" + le32(3) + le32(2) + pixels_3x2)
write("image_payload", "named-1x1", b"\1" + b"\0" + le32(1) + le32(1) + b"\x10\x20\x30\0")

# Mail messages: a plain one with folded and repeated headers, and a multipart one.
write("mime_message", "plain",
      b"From: \"Owner\" <owner@example.org>\r\nTo: robot@example.org, \"Doe, J\" <j@example.org>\r\n"
      b"Subject: Patrol\r\n\tnow\r\nDate: Thu, 17 Dec 2026 10:00:00 +0100\r\nX-Empty:\r\n"
      b"subject: again\r\n\r\nGo to the hall.\r\n.hidden dot\r\n.\r\nend\n")
write("mime_message", "multipart",
      b"From: owner@example.org\r\nTo: robot@example.org\r\nMIME-Version: 1.0\r\n"
      b"Content-Type: multipart/mixed; boundary=\"xyz\"\r\n\r\npreamble\r\n--xyz\r\n"
      b"Content-Type: text/plain\r\n\r\nfirst part\r\n--xyz\r\n"
      b"Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n"
      b"AAECAwQ=\r\n--xyz--\r\nepilogue\r\n")

# Mail server replies: choice byte (bit 0: SMTP), then the server's side of a whole session.
write("mail_reply", "pop3-apop",
      b"\x04+OK ready <1896.697170952@example.org>\r\n"
      b"+OK capabilities\r\nTOP\r\nUIDL\r\nUSER\r\n.\r\n"
      b"+OK logged in\r\n+OK 2 320\r\n"
      b"+OK listing\r\n1 uid-one\r\n2 uid-two\r\n.\r\n"
      b"+OK message\r\nFrom: owner@example.org\r\nSubject: Go\r\n\r\nbody\r\n..stuffed\r\n.\r\n"
      b"+OK marked\r\n"
      b"+OK message\r\nFrom: other@example.org\r\n\r\n.\r\n+OK marked\r\n+OK bye\r\n")
write("mail_reply", "pop3-user",
      b"\x0a+OK ready\r\n-ERR no CAPA\r\n+OK user\r\n+OK pass\r\n+OK 1 10\r\n"
      b"+OK\r\n1 a\r\n.\r\n+OK\r\nSubject: x\r\n\r\n.\r\n+OK\r\n+OK\r\n")
write("mail_reply", "pop3-stls",
      b"\x00+OK ready\r\n+OK\r\nSTLS\r\nUSER\r\n.\r\n+OK begin TLS\r\n")
write("mail_reply", "smtp",
      b"\x05220 mail.example.org ESMTP\r\n"
      b"250-mail.example.org\r\n250-SIZE 1000000\r\n250-8BITMIME\r\n250 HELP\r\n"
      b"250 ok\r\n250 ok\r\n250 ok\r\n354 go on\r\n250 queued\r\n221 bye\r\n")
write("mail_reply", "smtp-helo",
      b"\x01220 ready\r\n500 no EHLO\r\n250 hello\r\n250 ok\r\n550 no such user\r\n250 reset\r\n"
      b"221 bye\r\n")
write("mail_reply", "smtp-starttls",
      b"\x01220 ready\r\n250-x\r\n250-STARTTLS\r\n250 SIZE\r\n220 go ahead\r\n")

# Object library index: the settings fixtures (an older index lived in their section), an index
# as the program writes it, an older one (oldest first, short lines), a count far beyond the
# lines, and the same index in each line-end style.
for f in fixtures:
    write("library_index", f.stem, f.read_bytes())
index = (b"[ImageLibrary]\r\nEntryCount=3\r\nNextID=4\r\nNewestFirst=1\r\n"
         b"Entry0=cup|objects\\cup.bmp|1|sounds\\cup.wav|1.500|Meters|1234|a cup\r\n"
         b"Entry1=\"Box|objects\\Box.bmp|0|sounds\\Box.wav|0.000|Centimeters|0|here\"\"\r\n"
         b"Entry2=box|C:/pics/box.png|1|b.wav|30.250|Feet|99|\r\n")
write("library_index", "written-crlf", index)
write("library_index", "written-lf", index.replace(b"\r\n", b"\n"))
write("library_index", "written-cr", index.replace(b"\r\n", b"\r"))
write("library_index", "older",
      b"[ImageLibrary]\nEntryCount=4\n"
      b"Entry0=old|objects\\old.bmp|1|x.wav|2.000|Feet|50\n"
      b"Entry1=mid|objects\\mid.bmp|1\nEntry2=gone|\n"
      b"Entry3=new|objects\\new.bmp|1|n.wav|0.000|Furlongs|0|hello\n")
write("library_index", "huge-count",
      b"[ImageLibrary]\r\nEntryCount=2000000000\r\nNewestFirst=1\r\n"
      b"Entry1999999999=last|objects\\l.bmp|1|l.wav|0|Meters|1|l\r\nentry7=seven|7.bmp\r\nEntry07=padded|p.bmp\r\n")
