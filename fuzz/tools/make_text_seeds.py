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
