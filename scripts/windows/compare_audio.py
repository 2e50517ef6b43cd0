#!/usr/bin/env python3
"""compare_audio.py A.wav B.wav TOLERANCE
Compares two WAV files the renderer wrote (PCM, any width): the same format
and length, and no sample further apart than TOLERANCE (full scale 1.0).
Prints the largest difference and how many samples differ at all."""
import sys
import wave


def samples(path):
    with wave.open(path, "rb") as w:
        width, channels, rate = w.getsampwidth(), w.getnchannels(), w.getframerate()
        raw = w.readframes(w.getnframes())
    scale = float(1 << (8 * width - 1))
    values = []
    for i in range(0, len(raw), width):
        v = int.from_bytes(raw[i:i + width], "little", signed=width > 1)
        values.append((v - 128 if width == 1 else v) / scale)
    return (width, channels, rate), values


def main(a, b, tolerance):
    fa, va = samples(a)
    fb, vb = samples(b)
    if fa != fb or len(va) != len(vb):
        print(f"different formats or lengths: {fa} {len(va)} / {fb} {len(vb)}")
        return 1
    largest, differing = 0.0, 0
    for x, y in zip(va, vb):
        d = abs(x - y)
        if d > 0:
            differing += 1
            largest = max(largest, d)
    print(f"{len(va)} samples, {differing} differ, largest difference {largest:.3g}")
    return 0 if largest <= tolerance else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], float(sys.argv[3])))
