#!/usr/bin/env python3
"""Writes the seeds of the inflate differential fuzzer into a folder: the raw
deflate data of every PNG file in a folder (its IDAT data without the zlib
header) and synthetic streams of every block type, each behind four control
bytes.
    python3 fuzz/inflate_seeds.py PNG_FOLDER OUT_FOLDER"""
import os
import random
import struct
import sys
import zlib


def idat_data(path):
    data = open(path, "rb").read()
    at, out = 8, b""
    while at + 12 <= len(data):
        length = struct.unpack(">I", data[at:at + 4])[0]
        if data[at + 4:at + 8] == b"IDAT":
            out += data[at + 8:at + 8 + length]
        at += 12 + length
    return out


def raw_deflate(data, level, strategy):
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 8, strategy)
    return c.compress(data) + c.flush()


def main():
    source, target = sys.argv[1], sys.argv[2]
    os.makedirs(target, exist_ok=True)
    rng = random.Random(7)
    seeds = []
    for name in sorted(os.listdir(source)):
        if name.endswith(".png") and not name.startswith("x"):
            stream = idat_data(os.path.join(source, name))[2:]
            if stream:
                seeds.append((name[:-4], stream[:60000]))
    text = bytes(rng.randrange(7) * 37 for _ in range(40000))
    noise = bytes(rng.randrange(256) for _ in range(20000))
    for level, strategy, label in [(0, 0, "stored"), (1, 0, "fast"), (9, 0, "best"), (6, zlib.Z_FIXED, "fixed"),
                                   (6, zlib.Z_HUFFMAN_ONLY, "huffman"), (6, zlib.Z_RLE, "rle")]:
        seeds.append(("synthetic-" + label, raw_deflate(text + noise, level, strategy)))
    for i, (label, stream) in enumerate(seeds):
        with open(os.path.join(target, "%s-%d" % (label, i)), "wb") as f:
            f.write(struct.pack("<I", rng.randrange(1 << 32)) + stream)


main()
