#!/usr/bin/env python3
"""Writes the seeds of the read-ahead fuzzer into a folder: every PNG file of
a folder with its image data cut into small IDAT chunks (17, 100 and 1,000
bytes), once as it is and once followed by an extra IDAT chunk with a wrong
CRC, which the decoder must skip where the image is complete before it.
    python3 fuzz/split_idat.py PNG_FOLDER OUT_FOLDER"""
import os
import struct
import sys
import zlib

from inflate_seeds import idat_data


def chunk(kind, data, good=True):
    crc = zlib.crc32(kind + data)
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc if good else crc ^ 0xFFFFFFFF)


def split(path, size, extra):
    data = open(path, "rb").read()
    stream = idat_data(path)
    out, at, written = data[:8], 8, False
    while at + 12 <= len(data):
        length = struct.unpack(">I", data[at:at + 4])[0]
        kind = data[at + 4:at + 8]
        if kind != b"IDAT":
            out += data[at:at + 12 + length]
        elif not written:
            written = True
            for start in range(0, len(stream), size):
                out += chunk(b"IDAT", stream[start:start + size])
            if extra:
                out += chunk(b"IDAT", b"\x00" * 20, good=False)
        at += 12 + length
    return out


def main():
    source, target = sys.argv[1], sys.argv[2]
    for name in sorted(os.listdir(source)):
        if not name.endswith(".png") or name.startswith("x"):
            continue
        for size in (17, 100, 1000):
            for extra in (False, True):
                seed = split(os.path.join(source, name), size, extra)
                with open(os.path.join(target, "%s-%d%s" % (name[:-4], size, "-extra" if extra else "")), "wb") as f:
                    f.write(seed)


if __name__ == "__main__":
    main()
