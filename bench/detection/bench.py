#!/usr/bin/python3
"""bench/detection/bench.py [--build DIR] [--bundle PATH] [--work DIR] [--short]
                          [--only TRACK[,TRACK...]] [--config NAME[,NAME...]]
                          [--jobs N] [--check FLOORS] [--write-floors FLOORS] [--json FILE]

The detection bench: writes the bench tracks (bench/detection/tracks.py) into
WORK/tracks, runs every configuration below on the tracks of its drum through
the built bundle with the renderer, scores each run (bench/detection/score.py)
and prints one markdown table, the tracks of the held-out kit apart, and a
summary per configuration. Tracks already in WORK/tracks from the same
generator are used again. --short runs the test command's few short tracks;
--check FLOORS fails (exit 1) when a figure falls below its floor in FLOORS;
--write-floors FLOORS writes the figures of this run as the floors.
"""
import concurrent.futures, hashlib, json, math, os, re, shutil, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, HERE)
import score as scoring  # noqa: E402
import tracks as corpus  # noqa: E402

# The drum each detection preset is for, as the tracks name their microphones.
PRESET_DRUMS = {"Kick": "kick", "Snare": "snare", "Snare with ghost notes": "snare",
                "Rack tom": "tom_rack", "Floor tom": "tom_floor", "Hi-hat": "hihat"}


def factory_presets():
    """name -> {parameter: value} of every detection preset, read from the
    table the build writes the preset files from."""
    text = open(os.path.join(ROOT, "tools/presets/FactoryPresets.h")).read()
    body = text[text.index("drumPresets[] = {"):]
    out = {}
    for name, settings in re.findall(r'\{ "([^"]+)", "[^"]+", (?:"[^"]*"|nullptr),\s*\{(.*?)\} \},', body, re.S):
        out[name] = {k: float(v) for k, v in re.findall(r'\{ "(\w+)", (-?[\d.]+)f \}', settings)}
    missing = set(out) - set(PRESET_DRUMS)
    if missing:
        sys.exit("bench: no drum for the presets " + ", ".join(sorted(missing)) + " (PRESET_DRUMS)")
    return out


class Context:
    """What a configuration needs to build the renderer's arguments for one track."""

    def __init__(self, track, wav, work, presets_dir, presets):
        self.track, self.wav, self.work = track, wav, work
        self.presets_dir, self.presets = presets_dir, presets

    def preset_file(self, name):
        return os.path.join(self.presets_dir, name + ".vstpreset")

    def preset_value(self, name, parameter):
        return self.presets[name][parameter]

    def path(self, name):
        return os.path.join(self.work, name)

    def detection_peak_db(self, low_cut, high_cut):
        """The track's peak as the detection level shows it: both channels
        averaged, through 24 dB/octave low and high cuts (their magnitude;
        the peak hardly depends on the phase)."""
        import numpy as np
        import soundfile as sf
        x, rate = sf.read(self.wav, always_2d=True)
        spectrum = np.fft.rfft(x.mean(axis=1))
        f = np.maximum(np.fft.rfftfreq(x.shape[0], 1.0 / rate), 1e-3)
        spectrum *= 1 / np.sqrt(1 + (low_cut / f) ** 8) / np.sqrt(1 + (f / high_cut) ** 8)
        return 20 * math.log10(max(1e-9, float(np.abs(np.fft.irfft(spectrum, n=x.shape[0])).max())))


# ---------------------------------------------------------------- configurations
# name, the drums whose tracks it runs on (None: every track), and the
# renderer runs it takes on one track: a list of argument lists, run in order
# with --plugin, --in and --quiet added; the last one is scored (its --events
# and --save-state are added too). Add a row to bench another workflow.

def learn_then_reject(preset):
    """APRENDER on the loud strokes (the threshold raised to 10 dB under the
    loudest hit the detection level shows), then Reject Bleed on at the Match
    learning set and the preset's own threshold again."""
    def steps(ctx):
        state = ctx.path("learned.state")
        own = ctx.preset_value(preset, "threshold")
        peak = ctx.detection_peak_db(ctx.preset_value(preset, "lowCut"), ctx.preset_value(preset, "highCut"))
        loud = max(own, round(peak - 10.0, 1))
        return [["--preset", ctx.preset_file(preset), "--learn", f"threshold={loud}", "--save-state", state],
                ["--load-state", state, "fingerprint=On", f"threshold={own}"]]
    return steps


CONFIGS = [{"name": "defaults", "drums": None, "steps": lambda ctx: [[]]}]
CONFIGS += [{"name": name, "drums": (drum,), "steps": (lambda n: lambda ctx: [["--preset", ctx.preset_file(n)]])(name)}
            for name, drum in PRESET_DRUMS.items()]
CONFIGS += [{"name": name + " + learn", "drums": (drum,), "steps": learn_then_reject(name)}
            for name, drum in PRESET_DRUMS.items()]
import auto_configs  # noqa: E402
CONFIGS += auto_configs.configs(PRESET_DRUMS)


# ---------------------------------------------------------------- running

def generator_stamp():
    h = hashlib.sha256()
    for f in ("tracks.py",):
        h.update(open(os.path.join(HERE, f), "rb").read())
    return h.hexdigest()[:16]


def make_tracks(all_tracks, tracks_dir, jobs):
    os.makedirs(tracks_dir, exist_ok=True)
    stamp_file = os.path.join(tracks_dir, "generator")
    stamp = generator_stamp()
    if not os.path.exists(stamp_file) or open(stamp_file).read() != stamp:
        for f in os.listdir(tracks_dir):
            os.unlink(os.path.join(tracks_dir, f))
    todo = [s for s in all_tracks if not os.path.exists(os.path.join(tracks_dir, s["name"] + ".json"))]

    def one(track):
        args = [sys.executable, os.path.join(HERE, "tracks.py"), tracks_dir, "--only", track["name"]]
        r = subprocess.run(args, capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError("making " + track["name"] + " failed:\n" + r.stderr)

    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        list(pool.map(one, todo))
    with open(stamp_file, "w") as f:
        f.write(stamp)
    return len(todo)


def read_state_parameters(path):
    """The plug-in's parameters in a state the renderer saved (the processor's
    binary XML, bare or inside a VST3 state in the framework's base-64)."""
    raw = open(path, "rb").read()
    xml = raw[raw.index(b"<?xml"):].split(b"\0")[0].decode("utf-8", "replace")
    m = re.search(r"<IComponent>(\d+)\.([^<]*)</IComponent>", xml)
    if m:
        size, encoded = int(m.group(1)), m.group(2)
        table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
        total = 0
        for k, ch in enumerate(encoded):
            total |= table.index(ch) << (6 * k)
        raw = total.to_bytes(size + 8, "little")[:size]
        xml = raw[raw.index(b"<?xml"):].split(b"\0")[0].decode("utf-8", "replace")
    return {k: float(v) for k, v in re.findall(r'<PARAM id="(\w+)" value="([^"]+)"', xml)}


def note_delay(params, rate):
    """The analysis window: the scan, or while Reject Bleed is on the longer
    of the scan and the fingerprint window (in samples, as the engine rounds)."""
    def samples(ms):
        v = ms * 0.001 * rate
        return max(1, int(math.floor(v + 0.5)))
    scan = samples(params["scan"])
    return max(scan, samples(params["fpWindow"])) if params["fingerprint"] > 0.5 else scan


def run_one(job, render, bundle, presets_dir, presets):
    track, config, tracks_dir, work = job
    os.makedirs(work, exist_ok=True)
    wav = os.path.join(tracks_dir, track["name"] + ".wav")
    ctx = Context(track, wav, work, presets_dir, presets)
    steps = config["steps"](ctx)
    events, state = ctx.path("events.txt"), ctx.path("final.state")
    log = []
    started = time.time()
    for k, step in enumerate(steps):
        args = [render, "--plugin", bundle, "--quiet", "--in", wav] + step
        if k == len(steps) - 1:
            args += ["--events", events, "--save-state", state]
        r = subprocess.run(args, capture_output=True, text=True)
        log.append(" ".join(args) + "\n" + r.stdout + r.stderr)
        if r.returncode != 0:
            reason = ([l for l in r.stderr.splitlines() if l.startswith("tolvane-render:")] or ["exit %d" % r.returncode])[0]
            return {"track": track["name"], "config": config["name"], "error": "\n".join(log),
                    "reason": reason.replace("tolvane-render: ", "")}
    with open(os.path.join(tracks_dir, track["name"] + ".json")) as f:
        truth = json.load(f)
    params = read_state_parameters(state)
    delay = note_delay(params, truth["rate"])
    figures = scoring.score(truth, scoring.read_events(events), delay)
    figures.update({"track": track["name"], "config": config["name"], "delay": delay, "seconds": time.time() - started,
                    "minutes": truth["seconds"] / 60.0, "log": "\n".join(log)})
    return figures


# ---------------------------------------------------------------- the table

def fmt(v, digits=2):
    return "–" if v is None else f"{v:.{digits}f}"


def faults_total(r):
    return sum(r["midiFaults"].values())


def against(r, base):
    if base is None or base is r:
        return ""
    d = r["F25"] - base["F25"]
    return f"{d:+.2f}" if abs(d) >= 0.005 else "="


def table(results, all_tracks, title):
    by_name = {s["name"]: s for s in all_tracks}
    lines = [f"### {title}", "",
             "| track | drum | kit | rate, channels | configuration | F2 | F25 | F25 against the defaults | P25 | R25 | bleed notes | median ms | p95 ms | velocity rank | MIDI faults |",
             "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
    base = {r["track"]: r for r in results if r["config"] == "defaults" and "error" not in r}
    for r in results:
        s = by_name[r["track"]]
        if "error" in r:
            lines.append(f'| {r["track"]} | {s["drum"]} | {corpus.KIT_TAGS[s["kit"]]} | {s["rate"]} {"st" if s["channels"] == 2 else "mono"}'
                         f' | {r["config"]} | failed: {r["reason"]} ||||||||||')
            continue
        lines.append(f'| {r["track"]} | {s["drum"]} | {corpus.KIT_TAGS[s["kit"]]} | {s["rate"]} {"st" if s["channels"] == 2 else "mono"}'
                     f' | {r["config"]} | {fmt(r["F2"])} | **{fmt(r["F25"])}** | {against(r, base.get(r["track"]))}'
                     f' | {fmt(r["P25"])} | {fmt(r["R25"])}'
                     f' | {r["bleedNotes"]} | {fmt(r["medianMs"], 1)} | {fmt(r["p95Ms"], 1)} | {fmt(r["velocityRank"])}'
                     f' | {faults_total(r)} |')
    return "\n".join(lines)


def summary(results, all_tracks):
    by_name = {s["name"]: s for s in all_tracks}
    lines = ["### Summary per configuration", "",
             "| configuration | tracks | mean F25 | lowest F25 (track) | mean F2 | bleed notes a minute | mean F25, held-out kit | lowest F25, held-out kit | failed runs |",
             "|---|---|---|---|---|---|---|---|---|"]
    for c in CONFIGS:
        failed = sum(1 for r in results if r["config"] == c["name"] and "error" in r)
        rs = [r for r in results if r["config"] == c["name"] and "error" not in r]
        tuned = [r for r in rs if not by_name[r["track"]]["heldOut"]]
        held = [r for r in rs if by_name[r["track"]]["heldOut"]]
        if not rs:
            continue

        def mean(xs, key):
            return sum(x[key] for x in xs) / len(xs) if xs else None
        low = min(tuned, key=lambda r: r["F25"]) if tuned else None
        minutes = sum(r["minutes"] for r in tuned)
        lines.append(f'| {c["name"]} | {len(tuned)} + {len(held)} | {fmt(mean(tuned, "F25"))} | '
                     f'{fmt(low["F25"]) + " (" + low["track"] + ")" if low else "–"} | {fmt(mean(tuned, "F2"))} | '
                     f'{fmt(sum(r["bleedNotes"] for r in tuned) / minutes if minutes else None, 1)} | '
                     f'{fmt(mean(held, "F25"))} | {fmt(min(r["F25"] for r in held)) if held else "–"} | {failed} |')
    return "\n".join(lines)


# ---------------------------------------------------------------- floors
# One line per track and configuration: track, configuration, then the floors
# (F2>=x, F25>=x: at least; bleedNotes<=n, midiFaults<=n: at most), tab-separated.

FLOOR_KEYS = {"F2": ">=", "F25": ">=", "bleedNotes": "<=", "midiFaults": "<="}


def figure(r, key):
    return faults_total(r) if key == "midiFaults" else r[key]


def write_floors(path, results):
    with open(path, "w") as f:
        f.write("# Floors of the detection bench's short run (bash scripts/detection-bench.sh --short), checked by\n"
                "# the test command. Figures below a floor fail it. Written by --write-floors from a run:\n"
                "# F at least the run's figure rounded down to 0.01, counts at most the run's.\n")
        for r in results:
            if "error" in r:
                continue
            parts = [r["track"], r["config"]]
            for key, op in FLOOR_KEYS.items():
                v = figure(r, key)
                parts.append(f"{key}{op}{math.floor(v * 100 + 1e-9) / 100:.2f}" if op == ">=" else f"{key}{op}{v}")
            f.write("\t".join(parts) + "\n")


def check_floors(path, results):
    got = {(r["track"], r["config"]): r for r in results}
    failures, checked = [], 0
    for line in open(path):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.rstrip("\n").split("\t")
        key = (fields[0], fields[1])
        if key not in got:
            failures.append(f"{key[0]} / {key[1]}: not run")
            continue
        if "error" in got[key]:
            failures.append(f"{key[0]} / {key[1]}: failed: {got[key]['reason']}")
            continue
        for cond in fields[2:]:
            m = re.match(r"(\w+)(>=|<=)(-?[\d.]+)$", cond)
            name, op, bound = m.group(1), m.group(2), float(m.group(3))
            v = figure(got[key], name)
            checked += 1
            if (op == ">=" and v < bound - 1e-9) or (op == "<=" and v > bound + 1e-9):
                failures.append(f"{key[0]} / {key[1]}: {name} {v:.4f}, floor {op} {bound}")
    return failures, checked


# ---------------------------------------------------------------- main

def option(argv, name, default=None):
    if name in argv:
        k = argv.index(name)
        value = argv[k + 1]
        del argv[k:k + 2]
        return value
    return default


def main(argv):
    argv = list(argv)
    if "-h" in argv or "--help" in argv:
        print(__doc__)
        return 0
    build = os.path.abspath(option(argv, "--build", os.path.join(ROOT, "build")))
    bundle = option(argv, "--bundle")
    if bundle is None:
        found = [os.path.join(build, "TolvaneTrigger_artefacts", c, "VST3", "Tolvane Trigger.vst3") for c in ("Release", "RelWithDebInfo", "Debug")]
        bundle = next((b for b in found if os.path.exists(b)), found[0])
    render = os.path.join(build, "tools", "tolvane-render")
    presets_dir = os.path.join(build, "presets", "vst3")
    short = "--short" in argv
    if short:
        argv.remove("--short")
    work = os.path.abspath(option(argv, "--work", os.path.join(build, "detection-bench", "short" if short else "full")))
    only = option(argv, "--only")
    only_configs = option(argv, "--config")
    jobs = int(option(argv, "--jobs", os.cpu_count() or 2))
    check = option(argv, "--check")
    floors_out = option(argv, "--write-floors")
    json_out = option(argv, "--json")
    if argv:
        print("bench: unknown arguments " + " ".join(argv) + "\n" + __doc__, file=sys.stderr)
        return 2
    for path in (render, bundle, presets_dir):
        if not os.path.exists(path):
            print(f"bench: {path} is missing: build the project first (scripts/build.sh)", file=sys.stderr)
            return 1

    started = time.time()
    all_tracks = corpus.track_list()
    if short:
        all_tracks = [s for s in all_tracks if s["name"] in corpus.SHORT]
    if only:
        all_tracks = [s for s in all_tracks if s["name"] in only.split(",")]
    configs = [c for c in CONFIGS if not only_configs or c["name"] in only_configs.split(",")]
    tracks_dir = os.path.join(work, "tracks")
    made = make_tracks(all_tracks, tracks_dir, jobs)
    made_s = time.time() - started

    presets = factory_presets()
    runs_dir = os.path.join(work, "runs")
    shutil.rmtree(runs_dir, ignore_errors=True)
    todo = [(s, c, tracks_dir, os.path.join(runs_dir, s["name"], re.sub(r"\W+", "-", c["name"])))
            for s in all_tracks for c in configs if c["drums"] is None or s["drum"] in c["drums"]]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(lambda j: run_one(j, render, bundle, presets_dir, presets), todo))
    errors = [r for r in results if "error" in r]
    for r in errors:
        print(f'bench: {r["track"]} / {r["config"]} failed:\n{r["error"]}', file=sys.stderr)
    order = {c["name"]: k for k, c in enumerate(CONFIGS)}
    names = [s["name"] for s in all_tracks]
    results.sort(key=lambda r: (names.index(r["track"]), order[r["config"]]))
    held = {s["name"] for s in all_tracks if s["heldOut"]}

    print(table([r for r in results if r["track"] not in held], all_tracks, "Tuning kits (" +
                ", ".join(k for k in corpus.KITS if k != corpus.HELD_OUT) + ")"))
    if held:
        print()
        print(table([r for r in results if r["track"] in held], all_tracks, f"Held-out kit ({corpus.HELD_OUT}), never tuned on"))
    print()
    print(summary(results, all_tracks))
    scored = [r for r in results if "error" not in r]
    cpu = sum(r["seconds"] for r in scored)
    audio = sum(r["minutes"] for r in scored) * 60
    print(f"\n{len(all_tracks)} tracks ({made} made now, {made_s:.1f} s), {len(scored)} scored runs of "
          f"{audio / 60:.1f} minutes of audio; {time.time() - started:.1f} s in all on {jobs} jobs "
          f"(the runs {cpu:.1f} s one after another)")
    if json_out:
        with open(json_out, "w") as f:
            json.dump([{k: v for k, v in r.items() if k != "log"} for r in results], f, indent=1)
    if floors_out:
        write_floors(floors_out, results)
        print(f"wrote the floors of {len(results)} runs to {floors_out}")
    # A workflow that cannot run on a track (learning that hears nothing) is a
    # row of the table, not a failure of the bench; below a floor it is one.
    status = 0
    if check:
        failures, checked = check_floors(check, results)
        for f in failures:
            print("below its floor: " + f, file=sys.stderr)
        print(f"floors: {checked} figures checked, {len(failures)} below their floor ({check})")
        status = 1 if failures else status
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
