#!/usr/bin/env python3
"""Writes the seed corpora of the brander's targets in corpus/brand/ and corpus/format/: a tiny
real ELF program with the reference block in its .kalimor section (built with gcc), cut copies of
it, and synthetic MZ and ELF images with the block planted at chosen places. The block's bytes
are taken from a built executable of the library (usage: brand_seeds.py PATH/TO/km5). Run it
again after changing the cases; the fuzz runs never write here."""
import hashlib
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
SEP = b"\n%%\n"
MARKER = b"KM5REF" + b"DATA 5.2"  # in two pieces, so that no program holds a second copy
BLOCK_SIZE = 628


def write(target, data):
    assert len(data) < 64 * 1024, f"seed of {len(data)} bytes"
    out = HERE / "corpus" / target
    out.mkdir(parents=True, exist_ok=True)
    (out / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)


def shipped_block(exe):
    data = pathlib.Path(exe).read_bytes()
    at = data.find(MARKER)
    assert at >= 0 and data.find(MARKER, at + 1) < 0, "the marker must occur once in " + exe
    return data[at:at + BLOCK_SIZE]


def tiny_elf(block):
    """A static program of about 1.4 KiB whose last loadable segment is the block."""
    with tempfile.TemporaryDirectory() as tmp:
        src = pathlib.Path(tmp) / "tiny.c"
        src.write_text(
            '__attribute__((section(".kalimor"), used)) unsigned char block[%d] = {%s};\n'
            "void _start(void) { for (;;) ; }\n" % (BLOCK_SIZE, ",".join(str(b) for b in block)))
        exe = pathlib.Path(tmp) / "tiny"
        subprocess.run(["gcc", "-Os", "-s", "-nostdlib", "-static", "-Wl,-z,noseparate-code",
                        "-Wl,--build-id=none", "-Wl,-z,norelro", "-o", str(exe), str(src)],
                       check=True)
        return exe.read_bytes()


def mz(size, blocks, block, image=None):
    """An MZ image of size bytes whose load image ends at image (default: the whole file)."""
    b = bytearray(size)
    image = size if image is None else image
    b[0:2] = b"MZ"
    struct.pack_into("<HH", b, 2, image % 512, (image + 511) // 512)
    for at in blocks:
        b[at:at + BLOCK_SIZE] = block
    return bytes(b)


def control(flags=0, fault=0, plant=0, decoy=0, header=0, grow=0, misc=0x01):
    return bytes([flags, fault, plant & 0xFF, (plant >> 8) & 0xFF, (plant >> 16) & 0xFF, decoy,
                  header, grow, misc])


def brand_seed(ctl, file, pairs=(), identifier="DIREVA"):
    text = "\n".join([identifier, *pairs]).encode("latin-1")
    return ctl + text + SEP + file


def main():
    if len(sys.argv) != 2 or shutil.which("gcc") is None:
        sys.exit("usage: brand_seeds.py PATH/TO/km5 (needs gcc)")
    block = shipped_block(sys.argv[1])
    elf = tiny_elf(block)
    pairs = ["f=40", "EVAR:myenv", "serial=abc-1", "newkey=hello"]
    keep = 0x04

    # brand: real programs.
    write("brand", brand_seed(control(keep), elf, pairs))
    write("brand", brand_seed(control(keep), elf, ["noidle=on", "SWAPK=12345", "tempPath=c:\\tmp",
                                                   "colour=off", "DIREVA    =" + "x" * 11]))
    write("brand", brand_seed(control(0x08), elf, ["K1=1", "K2=2", "K3=3", "K4=4", "K5=5"]))
    write("brand", brand_seed(control(keep, misc=0), elf, ["F=1"], identifier="direva"))
    write("brand", brand_seed(control(keep), elf[:200], ["F=1"]))  # cut inside the segments
    write("brand", brand_seed(control(keep), elf, ["!", "F=1"]))
    write("brand", brand_seed(control(keep), elf, ["!1"]))
    write("brand", brand_seed(control(keep), elf, ["!nF"]))
    write("brand", brand_seed(control(keep), elf, ["F=4x", "NOIDLE=maybe", "EVAR=toolongname"]))
    write("brand", brand_seed(control(keep), elf, ["ABCDEFGHIJK=1", "F=" + "1" * 33]))
    for fault in (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x44, 0x45, 0x86, 0x87, 0x88):
        write("brand", brand_seed(control(keep | 0x80, fault=fault), elf, pairs))
    # The file running: the copy renamed over it, with faults in its steps too.
    busy = 0x80
    for fault in (0, 3, 6, 9, 0x45, 0x87):
        write("brand", brand_seed(control(keep | 0x80, fault=fault, grow=busy), elf, pairs))
    write("brand", brand_seed(control(keep | 0x40, grow=busy, misc=0x41), elf, ["F=1"]))
    write("brand", brand_seed(control(keep | 0x40, misc=0x41), elf, ["F=1"]))  # set-user-id
    write("brand", brand_seed(control(0x20), elf, ["F=1"]))  # read-only
    write("brand", brand_seed(control(0x10), elf, ["F=1"]))  # missing
    write("brand", brand_seed(control(keep, misc=0x81), elf, ["F=1"]))  # no memory
    for misc in (0x03, 0x05, 0x09, 0x11, 0x21):
        write("brand", brand_seed(control(0, misc=misc), elf, ["F=1"]))

    # brand: synthetic images, the block planted by the control bytes or present in the bytes.
    small = mz(1024, [], block)
    write("brand", brand_seed(control(keep | 0x01, plant=100, header=1), small, pairs))
    write("brand", brand_seed(control(keep | 0x01, plant=300, header=2, grow=2), small, ["F=1"]))
    for plant in (16384 * 2 - 16370 - 7, 16370, 16384 - 7, 40000, 100):
        write("brand", brand_seed(control(keep | 0x01, plant=plant, header=1, grow=100), small,
                                  ["F=2"]))
    for decoy in (0x00, 0x41, 0x82, 0x03, 0xFD, 0xFE):
        write("brand", brand_seed(control(keep | 0x03, plant=9000, decoy=decoy, header=1,
                                          grow=40), small, ["F=3"]))
    for header in (3, 4, 5):
        write("brand", brand_seed(control(keep | 0x01, plant=2000, header=header, grow=8),
                                  small, pairs))
    write("brand", brand_seed(control(keep | 0x01, plant=500, header=1, misc=0x11), small,
                              ["A=1", "B=2", "C=3"]))
    write("brand", brand_seed(control(keep), mz(4096, [1000, 3000], block), ["F=5"]))
    write("brand", brand_seed(control(keep), mz(4096, [3000], block, image=3400), ["F=5"]))
    write("brand", control(keep) + mz(2048, [700], block))  # no pairs: written back unchanged

    # format: the same files without control bytes to speak of.
    for f in (elf, elf[:600], mz(2048, [700], block), mz(4096, [1000, 3000], block),
              mz(4096, [3000], block, image=3400), b"MZ\x00\x00\x00\x00", b"\x7fELF\x02\x01\x01"):
        write("format", bytes(5) + f)
    write("format", bytes([0x07, 0x10, 0x00, 0x00, 0x04]) + bytes(3000))
    write("format", bytes([0x0E, 0x33, 0x00, 0x00, 0x02]) + bytes(3000))
    section_seeds()


def section_seeds():
    """format: ELF files with a section table laid over them (control bytes 5-7), the section on
    one of two planted blocks, with each way of spoiling the table once (field 9: a gap between
    two loaded segments, around the section, across its end, before it), and on a lone block."""
    cases = [(0x01, 0, 0), (0x00, 0, 0), (0x11, 0, 0), (0x21, 0, 0), (0x41, 0, 0), (0x03, 0, 0),
             (0x05, 0, 0), (0x09, 0, 0), (0x81, 0, 200), (0x01, 1, 200), (0x01, 2, 3),
             (0x01, 3, 0), (0x01, 4, 250), (0x01, 5, 255), (0x01, 6, 255), (0x01, 7, 0),
             (0x01, 8, 200), (0x01, 9, 21), (0x01, 9, 15), (0x01, 9, 5), (0x00, 9, 21)]
    for flags, field, value in cases:
        write("format", bytes([0x13, 0x00, 0x08, 0x00, 0x02, flags, field, value]) + bytes(3000))
    for flags in (0x01, 0x11, 0x21):  # one block only: the scan must agree with the section
        write("format", bytes([0x11, 0x00, 0x08, 0x00, 0x00, flags, 0, 0]) + bytes(3000))


if __name__ == "__main__":
    main()
