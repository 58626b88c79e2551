# Makes an original of MIB MiB of random bytes and four changed copies of it, the kinds of change
# the BPS maker is measured on:
#   inplace.bin  200 scattered edits of 1-64 bytes in place
#   insert.bin   one byte inserted at $100, the rest shifted
#   rewrite.bin  a 64 KiB block rewritten 8 KiB longer, the rest shifted, and 500 pointers
#                (32-bit, least significant byte first) moved by the 8 KiB
#   move.bin     a 1 MiB block moved 2 MiB further on
# The same seed gives the same files.
#   python3 patch_kinds.py MIB DIR
import os
import random
import sys

mib = int(sys.argv[1])
folder = sys.argv[2]
size = mib << 20
rng = random.Random(mib)
original = rng.randbytes(size)


def write(name, data):
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


write("original.bin", original)

inplace = bytearray(original)
for _ in range(200):
    length = rng.randint(1, 64)
    at = rng.randrange(size - length)
    inplace[at:at + length] = rng.randbytes(length)
write("inplace.bin", inplace)

write("insert.bin", original[:0x100] + bytes([rng.randrange(256)]) + original[0x100:])

block = size // 4
rewrite = bytearray(original[:block] + rng.randbytes(72 << 10) + original[block + (64 << 10):])
for _ in range(500):
    at = rng.randrange(len(rewrite) // 4) * 4
    if block - 4 < at < block + (72 << 10):
        continue
    value = int.from_bytes(rewrite[at:at + 4], "little")
    rewrite[at:at + 4] = ((value + 0x2000) & 0xFFFFFFFF).to_bytes(4, "little")
write("rewrite.bin", rewrite)

moved = size // 8
one = 1 << 20
write("move.bin", original[:moved] + original[moved + one:moved + 3 * one] +
      original[moved:moved + one] + original[moved + 3 * one:])
