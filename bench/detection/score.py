#!/usr/bin/python3
"""bench/detection/score.py TRUTH.json EVENTS.txt DELAY_SAMPLES

Scores the MIDI a run sent (the renderer's --events list: absolute sample,
then the bytes in hex) against a bench track's ground truth, and prints the
figures as JSON. A note-on is sent a constant delay after its hit starts (the
analysis window, while Align Original is off): DELAY_SAMPLES is taken off
every note before matching.

- Notes are matched one to one to the drum's own hits, within 2 ms and within
  25 ms (closest pairs first): precision, recall and F for both.
- Bleed notes: notes matched to no own hit (at 25 ms) within 25 ms of a bleed hit.
- Timing: median and 95th percentile (nearest rank) of |note - hit| over the
  25 ms matches, in ms.
- Velocity: Spearman rank correlation of the matched notes' velocities with
  their hits' levels (null with fewer than three matches or no spread).
- MIDI faults, per channel and note: a note-on while that note sounds, a
  note-off with no note on, a note-off at the note-on's own sample, a note
  still on at the end.
"""
import json, math, sys


def read_events(path):
    """(sample, status, data1, data2) of every event, in the file's order."""
    out = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) < 2 or not fields[0].lstrip("-").isdigit():
                continue
            data = [int(b, 16) for b in fields[1:]]
            if len(data) == 1 and len(fields[1]) > 2:  # bytes written together: "903864"
                hexes = fields[1]
                data = [int(hexes[i:i + 2], 16) for i in range(0, len(hexes), 2)]
            out.append((int(fields[0]), *(data + [0, 0, 0])[:3]))
    return out


def note_ons(events):
    return [(s, d1, d2) for s, st, d1, d2 in events if st & 0xF0 == 0x90 and d2 > 0]


def midi_faults(events):
    faults = {"noteOnWhileOn": 0, "offWithoutOn": 0, "zeroLength": 0, "hanging": 0}
    sounding = {}
    for s, st, d1, d2 in events:
        kind = st & 0xF0
        key = (st & 0x0F, d1)
        if kind == 0x90 and d2 > 0:
            if key in sounding:
                faults["noteOnWhileOn"] += 1
            sounding[key] = s
        elif kind == 0x80 or (kind == 0x90 and d2 == 0):
            if key not in sounding:
                faults["offWithoutOn"] += 1
                continue
            if sounding.pop(key) == s:
                faults["zeroLength"] += 1
    faults["hanging"] = len(sounding)
    return faults


def match(notes, hits, tolerance):
    """One-to-one pairs (note index, hit index), closest first; ties go to the
    earlier note, then the earlier hit."""
    pairs = []
    j0 = 0
    for i, n in enumerate(notes):
        while j0 < len(hits) and hits[j0] < n - tolerance:
            j0 += 1
        j = j0
        while j < len(hits) and hits[j] <= n + tolerance:
            pairs.append((abs(n - hits[j]), i, j))
            j += 1
    pairs.sort()
    used_n, used_h, out = set(), set(), []
    for _, i, j in pairs:
        if i not in used_n and j not in used_h:
            used_n.add(i)
            used_h.add(j)
            out.append((i, j))
    return out


def prf(matched, notes, hits):
    p = matched / notes if notes else (1.0 if hits == 0 else 0.0)
    r = matched / hits if hits else 1.0
    f = 2 * p * r / (p + r) if p + r > 0 else 0.0
    return p, r, f


def ranks(values):
    order = sorted(range(len(values)), key=lambda k: values[k])
    r = [0.0] * len(values)
    k = 0
    while k < len(order):
        m = k
        while m + 1 < len(order) and values[order[m + 1]] == values[order[k]]:
            m += 1
        for q in range(k, m + 1):
            r[order[q]] = (k + m) / 2.0 + 1.0
        k = m + 1
    return r


def spearman(a, b):
    if len(a) < 3:
        return None
    ra, rb = ranks(a), ranks(b)
    ma, mb = sum(ra) / len(ra), sum(rb) / len(rb)
    sab = sum((x - ma) * (y - mb) for x, y in zip(ra, rb))
    saa = sum((x - ma) ** 2 for x in ra)
    sbb = sum((y - mb) ** 2 for y in rb)
    if saa == 0 or sbb == 0:
        return None
    return sab / math.sqrt(saa * sbb)


def percentile(sorted_values, q):
    if not sorted_values:
        return None
    k = max(0, math.ceil(q * len(sorted_values)) - 1)
    return sorted_values[k]


def score(truth, events, delay):
    rate = truth["rate"]
    own = sorted((h["sample"], h["level"]) for h in truth["hits"] if h["own"])
    bleed = sorted(h["sample"] for h in truth["hits"] if not h["own"])
    ons = note_ons(events)
    notes = [s - delay for s, _, _ in ons]
    hit_samples = [s for s, _ in own]
    out = {"notes": len(notes), "ownHits": len(own), "bleedHits": len(bleed)}
    for name, ms in (("2", 2.0), ("25", 25.0)):
        pairs = match(notes, hit_samples, ms * 0.001 * rate)
        p, r, f = prf(len(pairs), len(notes), len(own))
        out.update({"P" + name: p, "R" + name: r, "F" + name: f, "matched" + name: len(pairs)})
    pairs = match(notes, hit_samples, 0.025 * rate)
    matched_notes = {i for i, _ in pairs}
    window = 0.025 * rate
    def near_bleed(n):
        k = _lower(bleed, n - window)
        return k < len(bleed) and bleed[k] <= n + window

    out["bleedNotes"] = sum(1 for i, n in enumerate(notes) if i not in matched_notes and near_bleed(n))
    errors = sorted(abs(notes[i] - hit_samples[j]) * 1000.0 / rate for i, j in pairs)
    out["medianMs"] = None if not errors else (errors[len(errors) // 2] if len(errors) % 2
                                               else 0.5 * (errors[len(errors) // 2 - 1] + errors[len(errors) // 2]))
    out["p95Ms"] = percentile(errors, 0.95)
    out["velocityRank"] = spearman([ons[i][2] for i, _ in pairs], [own[j][1] for _, j in pairs])
    out["midiFaults"] = midi_faults(events)
    return out


def _lower(values, x):
    lo, hi = 0, len(values)
    while lo < hi:
        mid = (lo + hi) // 2
        if values[mid] < x:
            lo = mid + 1
        else:
            hi = mid
    return lo


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[0]) as f:
        truth = json.load(f)
    print(json.dumps(score(truth, read_events(argv[1]), int(argv[2])), indent=1))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
