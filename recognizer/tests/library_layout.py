#!/usr/bin/env python3
"""Reads a recognition library file with nothing but the struct module and prints a summary.

Layout, little-endian, no padding: 16-byte signature, int32 vector flag, int32 descriptor length,
int32 N, N model records (int32 id, rows, cols, tag), int32 M, M keypoint records (int32 index,
int32 model id, int32 head index, float row, col, scale, orientation, 128 descriptor bytes).
"""
import struct
import sys

SIGNATURE = bytes.fromhex("91F6B8E932D2D6119A4600E018981B9E")


def main(path):
    data = open(path, "rb").read()
    assert data[:16] == SIGNATURE, "signature"
    flag, length, n = struct.unpack_from("<iii", data, 16)
    at = 28
    models = []
    for _ in range(n):
        models.append(struct.unpack_from("<iiii", data, at))
        at += 16
    (m,) = struct.unpack_from("<i", data, at)
    at += 4
    keypoints = []
    for _ in range(m):
        index, model, head, row, col, scale, orientation = struct.unpack_from("<iiiffff", data, at)
        descriptor = data[at + 28:at + 156]
        keypoints.append((index, model, head, row, col, scale, orientation, sum(descriptor)))
        at += 156
    assert at == len(data), "trailing bytes"
    print("flag", flag)
    print("length", length)
    print("models", n)
    for record in models:
        print("model", *record)
    print("keypoints", m)
    for k in keypoints:
        print("keypoint %d %d %d %.9g %.9g %.9g %.9g %d" % k)


if __name__ == "__main__":
    main(sys.argv[1])
