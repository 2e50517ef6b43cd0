#!/usr/bin/env python3
"""scripts/detection-table.py [BUILD_DIR] [BUNDLE]

Bleed rejection and mono detection on the demo generator's material, through
the built bundle (or BUNDLE, for instance one built from an older commit, run
by this build's renderer):

1. A fingerprint is learned on the clean snare take (its accents and ghost
   notes alone), then the take with loud hi-hat and kick bleed runs with Reject
   Bleed on, at the default Match, at the Match learning set, and at the Match
   other margins would give: notes sent, bleed notes among them (none of the
   drum's onsets within 25 ms), snare hits and ghost notes kept.
2. One channel of the snare take as dual mono and on the left of a stereo
   input whose right is exactly zero: the velocities of both.
"""
import math, os, re, struct, subprocess, sys, tempfile, wave

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
bundle = sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, "TolvaneTrigger_artefacts/Release/VST3/Tolvane Trigger.vst3")
render = os.path.join(build, "tools/tolvane-render")
make_demo = os.path.join(build, "tools/tolvane-make-demo")
rate, bars, threshold = 48000, 8, "-24"
work = tempfile.mkdtemp(prefix="tolvane-table-")


def run(args):
    r = subprocess.run(args, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("failed: " + " ".join(args) + "\n" + r.stdout + r.stderr)
    return r.stdout


def demo(kind):
    wav, onsets = os.path.join(work, kind + ".wav"), os.path.join(work, kind + ".txt")
    run([make_demo, wav, onsets, str(rate), kind, str(bars)])
    return wav, [int(x) for x in open(onsets).read().split()]


def note_ons(events):
    out = []
    for line in open(events):
        f = line.split()
        if len(f) >= 4 and f[1].lower().startswith("9") and int(f[3], 16) > 0:
            out.append((int(f[0]), int(f[3], 16)))
    return out


def notes(wav, *params, plugin=bundle):
    events = os.path.join(work, "events.txt")
    run([render, "--plugin", plugin, "--quiet", "--in", wav, "--events", events, "threshold=" + threshold, *params])
    return note_ons(events)


def is_ghost(onset):
    beat = 60.0 / 100.0
    in_bar = ((onset / rate - 0.25) / beat) % 4.0
    return abs(in_bar - 2.75) < 0.01


clean, clean_onsets = demo("clean")
bleed, onsets = demo("bleed")
state = os.path.join(work, "snare.state")
learned_out = run([render, "--quiet", "--in", clean, "--learn", "--save-state", state, "threshold=" + threshold])
lowest = float(re.search(r"lowest ([0-9.]+)", learned_out).group(1))
learned = float(re.search(r"suggested Match: ([0-9.]+)", learned_out).group(1))
hits = int(re.search(r"fingerprint learned from (\d+) hits", learned_out).group(1))
window = 576  # the note comes the 12 ms fingerprint window after its onset
tolerance = int(0.025 * rate)


def evaluate(found):
    matched, bleed_notes = set(), 0
    for sample, _ in found:
        near = [o for o in onsets if abs(sample - window - o) <= tolerance]
        if near:
            matched.add(near[0])
        else:
            bleed_notes += 1
    ghosts = [o for o in onsets if is_ghost(o)]
    return bleed_notes, len(matched), len([o for o in ghosts if o in matched]), len(ghosts)


print(f"learned on the clean take: {hits} hits, least alike {lowest:.3f}, Match set by learning {learned:.2f}")
print(f"bleed take: {len(onsets)} snare hits ({len([o for o in onsets if is_ghost(o)])} ghost notes), {bars} bars at 48 kHz, threshold {threshold} dB\n")
print("| Match | notes sent | bleed notes | snare hits kept | ghost notes kept |")
print("|---|---|---|---|---|")
rows = [("off (Reject Bleed off)", None), ("0.80 (default)", "0.8")]
for margin in (0.005, 0.015, 0.03, 0.05):
    m = max(0.30, min(0.99, math.floor((lowest - margin) * 100 + 1e-6) / 100))
    rows.append((f"{m:.2f} (least alike - {margin})" + (" = set by learning" if abs(m - learned) < 1e-6 and margin == 0.015 else ""), f"{m:.2f}"))
rows.append((f"{learned:.2f} (learned, Match untouched)", None))
for label, match in rows:
    if label.startswith("off"):
        found = notes(bleed)
    elif match is None:
        found = notes(bleed, "--load-state", state, "fingerprint=On")
    else:
        found = notes(bleed, "--load-state", state, "fingerprint=On", "match=" + match)
    b, kept, ghosts_kept, ghosts = evaluate(found)
    print(f"| {label} | {len(found)} | {b} | {kept}/{len(onsets)} | {ghosts_kept}/{ghosts} |")


def channel_copy(src, dst, mode):
    with wave.open(src) as r:
        params, frames = r.getparams(), r.readframes(r.getnframes())
    w = params.sampwidth
    out = bytearray(frames)
    for i in range(0, len(frames), 2 * w):
        left = frames[i:i + w]
        out[i + w:i + 2 * w] = left if mode == "dual" else bytes(w)
    with wave.open(dst, "wb") as o:
        o.setparams(params)
        o.writeframes(bytes(out))


snare, snare_onsets = demo("snare")
dual, left_only = os.path.join(work, "dual.wav"), os.path.join(work, "left.wav")
channel_copy(snare, dual, "dual")
channel_copy(snare, left_only, "left")
print(f"\nsnare take with quiet bleed, left channel, {len(snare_onsets)} hits: velocities (sample offset of left-only against dual mono)")
a, b = notes(dual), notes(left_only)
print("dual mono: " + " ".join(str(v) for _, v in a))
print("left only: " + " ".join(str(v) for _, v in b))
if len(a) == len(b):
    print("offsets:   " + " ".join(str(y[0] - x[0]) for x, y in zip(a, b)))
else:
    print(f"dual mono sent {len(a)} notes, left only {len(b)}")
