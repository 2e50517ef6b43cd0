#!/usr/bin/env python3
"""sound_added.py IN.wav OUT.wav MIN_DBFS
What a render added to its input: the RMS of OUT - IN over the whole file, in
dB of full scale (PCM files of any width, the same rate, channels and length).
Prints it, and exits non-zero when it is below MIN_DBFS."""
import math
import sys

from compare_audio import samples


def main(before, after, floor_db):
    (_, ca, ra), a = samples(before)
    (_, cb, rb), b = samples(after)
    if (ca, ra, len(a)) != (cb, rb, len(b)):
        print(f"different rates, channels or lengths: {ra} Hz {ca} ch {len(a)} / {rb} Hz {cb} ch {len(b)}")
        return 1
    energy = sum((y - x) * (y - x) for x, y in zip(a, b)) / max(1, len(a))
    db = 10.0 * math.log10(energy) if energy > 0.0 else -math.inf
    print(f"{db:.1f} dBFS RMS added")
    return 0 if db >= floor_db else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], float(sys.argv[3])))
