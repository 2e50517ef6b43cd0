#!/usr/bin/env python3
"""scripts/preset-figures.py [BUILD_DIR] [--only NAME] [--sweep PARAM=FROM:TO:STEP] [param=value ...]

The measurement behind each factory preset (docs/presets.md): every detection
preset's .vstpreset, as the build wrote it, through the built VST3 bundle on
the demo maker's tracks of its drum (8 bars at 100 bpm, 48 kHz, with bleed
from the rest of the kit). For each track: the hits of the track's own drum
found within 2 ms of where they start (a note's hit starts the analysis
window, the Scan, before its note-on), and the false notes (notes with no hit
within 2 ms: bleed, doubles). Snare tracks count backbeats and ghost notes
apart. param=value settings go on top of the preset, and --sweep runs one
parameter over a range on top of it: how the presets' values were chosen.
"""
import os, re, subprocess, sys, tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
args = sys.argv[1:]
build = args.pop(0) if args and "=" not in args[0] and not args[0].startswith("--") else os.path.join(root, "build")
only = None
if "--only" in args:
    at = args.index("--only")
    only = args[at + 1]
    del args[at:at + 2]
sweep = None
if "--sweep" in args:
    at = args.index("--sweep")
    name, span = args[at + 1].split("=")
    lo, hi, step = (float(x) for x in span.split(":"))
    count = int(round((hi - lo) / step)) + 1
    sweep = (name, [round(lo + k * step, 4) for k in range(count)])
    del args[at:at + 2]
extra = args

render = os.path.join(build, "tools/tolvane-render")
make_demo = os.path.join(build, "tools/tolvane-make-demo")
bundle = os.path.join(build, "TolvaneTrigger_artefacts/Release/VST3/Tolvane Trigger.vst3")
presets = os.path.join(build, "presets/vst3")
rate, bars = 48000, 8
beat = 60.0 / 100.0
tolerance = int(0.002 * rate)
work = tempfile.mkdtemp(prefix="tolvane-presets-")

# The tracks each preset is tuned on, from the demo maker.
tuned_on = [
    ("Kick", ["kick"]),
    ("Snare", ["snare", "ghost"]),
    ("Snare with ghost notes", ["ghost", "snare"]),
    ("Rack tom", ["tom1", "tom2"]),
    ("Floor tom", ["tom3", "tom2"]),
    ("Hi-hat", ["hihat"]),
]


def run(cmd):
    r = subprocess.run(cmd, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("failed: " + " ".join(cmd) + "\n" + r.stdout + r.stderr)
    return r.stdout


tracks = {}


def track(kind):
    if kind not in tracks:
        wav, onsets = os.path.join(work, kind + ".wav"), os.path.join(work, kind + ".txt")
        run([make_demo, wav, onsets, str(rate), kind, str(bars)])
        tracks[kind] = (wav, [int(x) for x in open(onsets).read().split()])
    return tracks[kind]


def is_backbeat(onset):
    in_bar = ((onset / rate - 0.25) / beat) % 4.0
    return min(abs(in_bar - 1.0), abs(in_bar - 3.0)) < 0.01


def scan_of(preset):
    """The preset's Scan, from the table the preset files are made from (or
    from a scan=... given on the command line)."""
    for e in extra:
        if e.startswith("scan="):
            return float(e.split("=")[1].split()[0])
    table = open(os.path.join(root, "tools/presets/FactoryPresets.h")).read()
    block = table[table.index('{ "%s", "' % preset):]
    block = block[:block.index("} } }")]
    return float(re.search(r'\{ "scan", ([0-9.]+)f \}', block).group(1))


def measure(preset, kind):
    wav, onsets = track(kind)
    events = os.path.join(work, "events.txt")
    run([render, "--plugin", bundle, "--quiet", "--in", wav, "--events", events,
         "--preset", os.path.join(presets, preset + ".vstpreset"), *extra])
    window = round(scan_of(preset) * 0.001 * rate)
    notes = []
    for line in open(events):
        f = line.split()
        if len(f) >= 4 and f[1].lower().startswith("9") and int(f[3], 16) > 0:
            notes.append(int(f[0]))
    matched, false = set(), 0
    for n in notes:
        near = [o for o in onsets if abs(n - window - o) <= tolerance and o not in matched]
        if near:
            matched.add(min(near, key=lambda o: abs(n - window - o)))
        else:
            false += 1
    if kind in ("snare", "ghost"):
        back = [o for o in onsets if is_backbeat(o)]
        ghost = [o for o in onsets if not is_backbeat(o)]
        found = "backbeats %d/%d, ghost notes %d/%d" % (len([o for o in back if o in matched]), len(back),
                                                        len([o for o in ghost if o in matched]), len(ghost))
    else:
        found = "hits %d/%d" % (len(matched), len(onsets))
    return "%-24s %-6s %s, false notes %d" % (preset, kind, found, false)


base = list(extra)
for name, kinds in tuned_on:
    if only and name != only:
        continue
    for value in (sweep[1] if sweep else [None]):
        extra = base + ([sweep[0] + "=" + str(value)] if sweep else [])
        for kind in kinds:
            print(("%s=%-8s " % (sweep[0], value) if sweep else "") + measure(name, kind))
