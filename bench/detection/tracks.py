#!/usr/bin/python3
"""bench/detection/tracks.py OUT_DIR [--only NAME[,NAME...]] [--short] [--list]

Writes the detection bench's tracks, made from Debian's hydrogen-drumkits:
for each track NAME, OUT_DIR/NAME.wav (the close microphone of one drum: its
own strokes, the rest of the same performance as bleed, a room and a noise
floor) and OUT_DIR/NAME.json (the ground truth: every hit's onset sample,
drum, own or bleed, and level). Everything comes from fixed seeds: the same
command writes the same files on every run. --short writes only the few tracks
the test command scores; --list prints the names and what each one is.
"""
import json, math, os, sys, xml.etree.ElementTree as ET, zlib

import numpy as np
import soundfile as sf

KITS_DIR = "/usr/share/hydrogen/data/drumkits"
HELD_OUT = "ForzeeStereo"

# The instruments each kit plays for the parts of a performance.
KITS = {
    "Millo_MultiLayered2": {"kick": "Kick", "snare": "Snare Rock", "tom_rack": "Tom Mid", "tom_floor": "Tom Low",
                            "hh_closed": "Closed HH", "hh_open": "Open HH", "crash": "Crash", "ride": "Ride Rock"},
    "Millo_MultiLayered3": {"kick": "Kick", "snare": "Snare Rock", "tom_rack": "Tom Mid", "tom_floor": "Tom Low",
                            "hh_closed": "Closed HH", "hh_open": "Open HH", "crash": "Crash", "ride": "Ride Jazz"},
    "ColomboAcousticDrumkit": {"kick": "BassDrum", "snare": "Snare1", "tom_rack": "Tom Mid", "tom_floor": "Tom Low",
                               "hh_closed": "Closed HH", "hh_open": "Open HH", "crash": "crash20inch--2",
                               "ride": "ride-crash20inch"},
    "ForzeeStereo": {"kick": "Kick (Tama Superstar 22\")", "snare": "Snare (Pearl Free Floating Maple 14x3.5)",
                     "tom_rack": "Tom Mid (Tama Superstar 13\")", "tom_floor": "Tom Low (Tama Superstar 16\")",
                     "hh_closed": "Hi-Hat Closed (Paiste Alpha Metal edge 14\")",
                     "hh_open": "Hi-Hat Open (Paiste Alpha Metal edge 14\")",
                     "crash": "Crash (Paiste Rude Thin 18\")", "ride": "Ride (Custom, Zagrebin 22\")"},
}
KIT_TAGS = {"Millo_MultiLayered2": "m2", "Millo_MultiLayered3": "m3", "ColomboAcousticDrumkit": "co", "ForzeeStereo": "fz"}

# The drum a close microphone is on, and the parts of the kit that are its own strokes.
MIC_PARTS = {"kick": ("kick",), "snare": ("snare",), "tom_rack": ("tom_rack",), "tom_floor": ("tom_floor",),
             "hihat": ("hh_closed", "hh_open")}


def seed_of(*words):
    return zlib.crc32("/".join(str(w) for w in words).encode())


# ---------------------------------------------------------------- the kits

def resample(x, rate_from, rate_to):
    """Band-limited resampling of a short sample (axis 0), by the spectrum."""
    if rate_from == rate_to:
        return x
    n = x.shape[0]
    m = int(round(n * rate_to / rate_from))
    spectrum = np.fft.rfft(x, axis=0)
    keep = min(spectrum.shape[0], m // 2 + 1)
    out = np.zeros((m // 2 + 1,) + x.shape[1:], dtype=complex)
    out[:keep] = spectrum[:keep]
    return np.fft.irfft(out, n=m, axis=0) * (m / n)


class Layer:
    def __init__(self, audio, vmax):
        self.audio = audio  # (n, 2) at the track's rate
        self.vmax = vmax
        mono = np.abs(audio).max(axis=1)
        self.peak = float(mono.max())
        # Where the stroke starts: the first sample within 24 dB of its peak.
        self.onset = int(np.argmax(mono > self.peak * 10 ** (-24 / 20)))


class Kit:
    """The layers of each part of a kit at one sample rate."""

    def __init__(self, name, rate):
        self.name, self.rate = name, rate
        root = ET.parse(os.path.join(KITS_DIR, name, "drumkit.xml")).getroot()
        ns = root.tag.split("}")[0] + "}" if root.tag.startswith("{") else ""
        by_name = {i.findtext(ns + "name"): i for i in root.iter(ns + "instrument")}
        self.parts = {}
        for part, inst_name in KITS[name].items():
            layers = []
            for lay in by_name[inst_name].iter(ns + "layer"):
                data, sr = sf.read(os.path.join(KITS_DIR, name, lay.findtext(ns + "filename")), always_2d=True)
                data = data[:, :2] if data.shape[1] >= 2 else np.repeat(data, 2, axis=1)
                # The kits' samples start on the attack itself and decay to
                # silence: taking off the mean of their first milliseconds
                # would shift the whole stroke by the attack's own swing and
                # leave a click as loud as a stroke where the file ends. A
                # short fade at either end is all they need.
                edge = min(data.shape[0] // 2, max(1, int(0.005 * sr)))
                data = data.copy()
                data[:2] *= np.array([0.0, 0.5])[: min(2, data.shape[0]), None]
                data[data.shape[0] - edge:] *= np.linspace(1, 0, edge)[:, None]
                gain = float(lay.findtext(ns + "gain") or 1.0)
                layers.append(Layer(resample(data * gain, sr, rate), float(lay.findtext(ns + "max"))))
            layers.sort(key=lambda l: l.vmax)
            self.parts[part] = layers

    def stroke(self, part, level_db):
        """The audio of a stroke `level_db` under the part's full stroke: the
        layer its velocity plays, scaled within it to the level."""
        layers = self.parts[part]
        velocity = min(1.0, 10 ** (level_db / 40))
        layer = next((l for l in layers if l.vmax >= velocity - 1e-9), layers[-1])
        gain = 10 ** (level_db / 20) * layers[-1].peak / layer.peak
        return layer, gain


# ---------------------------------------------------------------- performances
# A performance is a list of strokes (seconds, part, level in dB under full).

def humanise(rng, t, spread=0.003):
    return t + rng.uniform(-spread, spread)


def grid(bpm, bar, step, per_bar=16):
    return (bar * per_bar + step) * 60.0 / bpm / (per_bar / 4)


def perf_dynamics(rng, bars):
    """A groove whose every drum swells from pianissimo to full and back, over
    more than 30 dB."""
    bpm, out = 104.0, []
    for bar in range(bars):
        phase = (bar % 8) / 7.0
        shape = phase if (bar // 8) % 2 == 0 else 1.0 - phase
        base = -36.0 + 36.0 * shape
        for s in range(0, 16, 2):
            out.append((grid(bpm, bar, s), "hh_closed", base - (0 if s % 4 == 0 else 5) + rng.uniform(-1.5, 1.5)))
        for s in (0, 7, 10) if bar % 2 else (0, 10):
            out.append((grid(bpm, bar, s), "kick", base + rng.uniform(-1.5, 1.5)))
        for s in (4, 12):
            out.append((grid(bpm, bar, s), "snare", base + rng.uniform(-1.5, 1.5)))
        if bar % 8 == 7:
            for s in (12, 13, 14, 15):
                out.append((grid(bpm, bar, s), "tom_rack" if s < 14 else "tom_floor", base + rng.uniform(-2, 0)))
    return out


def perf_ghosts(rng, bars):
    """Accented backbeats with ghost notes about 30 dB down under 16th
    hi-hats, and a kick whose bleed on the snare microphone is as loud as the
    ghost notes."""
    bpm, out = 92.0, []
    for bar in range(bars):
        for s in range(16):
            out.append((grid(bpm, bar, s), "hh_closed", (-3 if s % 4 == 0 else -8) + rng.uniform(-1.5, 1.5)))
        for s in (0, 3, 10):
            out.append((grid(bpm, bar, s), "kick", -4 + rng.uniform(-2, 1)))
        for s in (4, 12):
            out.append((grid(bpm, bar, s), "snare", rng.uniform(-2, 0)))
        for s in (7, 9, 15) if bar % 2 else (2, 7, 11, 15):
            out.append((grid(bpm, bar, s), "snare", rng.uniform(-33, -26)))
    return out


def perf_rudiments(rng, bars):
    """Flams and drags 8 to 40 ms, single-stroke rolls and roll crescendos on
    snare and toms, over a quiet kick and hi-hat."""
    bpm, out = 96.0, []
    for bar in range(bars):
        for s in range(0, 16, 4):
            out.append((grid(bpm, bar, s), "kick", -10 + rng.uniform(-2, 2)))
            out.append((grid(bpm, bar, s + 2), "hh_closed", -10 + rng.uniform(-2, 2)))
        kind = bar % 4
        drum = "snare" if bar % 8 < 4 else ("tom_rack" if bar % 2 else "tom_floor")
        if kind == 0:  # flams
            for s in (0, 4, 8, 12):
                t = grid(bpm, bar, s)
                out.append((t - rng.uniform(0.008, 0.040), drum, rng.uniform(-18, -10)))
                out.append((t, drum, rng.uniform(-3, 0)))
        elif kind == 1:  # drags: two grace strokes before the main one
            for s in (0, 8):
                t, gap = grid(bpm, bar, s), rng.uniform(0.008, 0.020)
                out.append((t - 2 * gap, drum, rng.uniform(-20, -12)))
                out.append((t - gap, drum, rng.uniform(-20, -12)))
                out.append((t, drum, rng.uniform(-3, 0)))
            for s in (4, 12):
                out.append((grid(bpm, bar, s), drum, rng.uniform(-6, -2)))
        elif kind == 2:  # single-stroke roll, 32nds, crescendo
            for k in range(32):
                out.append((humanise(rng, grid(bpm, bar, k, 32), 0.002), drum, -30 + 28 * k / 31 + rng.uniform(-1.5, 1.5)))
        else:  # sextuplets across the bar, alternating accents
            for k in range(24):
                out.append((humanise(rng, grid(bpm, bar, k, 24), 0.002), drum, (-2 if k % 3 == 0 else -14) + rng.uniform(-2, 1)))
    return out


def perf_fast_kick(rng, bars):
    """Kick doubles and runs of 16ths at 180 bpm."""
    bpm, out = 180.0, []
    for bar in range(bars):
        for s in range(0, 16, 2):
            out.append((grid(bpm, bar, s), "hh_closed", -6 + rng.uniform(-2, 2)))
        for s in (4, 12):
            out.append((grid(bpm, bar, s), "snare", -1 + rng.uniform(-1.5, 1)))
        steps = (0, 2, 3, 8, 10, 11) if bar % 4 != 3 else tuple(range(16))
        for s in steps:
            out.append((humanise(rng, grid(bpm, bar, s), 0.002), "kick", rng.uniform(-9, 0)))
    return out


def perf_hats(rng, bars):
    """16ths and bursts of 32nds at 180 bpm, accents, open hi-hats choked by
    the next closed stroke."""
    bpm, out = 180.0, []
    for bar in range(bars):
        for s in (0, 6, 10):
            out.append((grid(bpm, bar, s), "kick", -3 + rng.uniform(-2, 1)))
        for s in (4, 12):
            out.append((grid(bpm, bar, s), "snare", rng.uniform(-2, 0)))
        if bar % 4 == 3:
            for k in range(32):
                out.append((humanise(rng, grid(bpm, bar, k, 32), 0.002), "hh_closed", (-4 if k % 4 == 0 else -15) + rng.uniform(-2, 2)))
            continue
        for s in range(16):
            part = "hh_open" if s in (6, 14) and bar % 2 == 0 else "hh_closed"
            out.append((humanise(rng, grid(bpm, bar, s), 0.002), part, (-2 if s % 4 == 0 else -12) + rng.uniform(-2, 2)))
    return out


def perf_fills(rng, bars):
    """Ride and crash wash over a groove, with tom fills (and a few flams)
    every other bar."""
    bpm, out = 120.0, []
    for bar in range(bars):
        if bar % 4 == 0:
            out.append((grid(bpm, bar, 0), "crash", -1 + rng.uniform(-2, 0)))
        for s in range(0, 16, 2):
            out.append((grid(bpm, bar, s), "ride", -4 + rng.uniform(-2, 1)))
        for s in (0, 10):
            out.append((grid(bpm, bar, s), "kick", -2 + rng.uniform(-2, 1)))
        if bar % 2 == 0:
            for s in (4, 12):
                out.append((grid(bpm, bar, s), "snare", rng.uniform(-2, 0)))
            continue
        out.append((grid(bpm, bar, 4), "snare", rng.uniform(-2, 0)))
        for s in range(8, 16):
            drum = "tom_rack" if (s + bar // 2) % 3 else "tom_floor"
            t = humanise(rng, grid(bpm, bar, s), 0.002)
            level = rng.uniform(-20, 0)
            if s == 8:
                out.append((t - rng.uniform(0.010, 0.030), drum, level - 12))
            out.append((t, drum, level))
    return out


PERFORMANCES = {"dynamics": perf_dynamics, "ghosts": perf_ghosts, "rudiments": perf_rudiments,
                "fastkick": perf_fast_kick, "hats": perf_hats, "fills": perf_fills}


# ---------------------------------------------------------------- the tracks

# name suffix, performance, microphone, seconds, noise (dBFS RMS of hum and room
# noise over the floor, or None), DC drift and clipped bars
TRACK_KINDS = [
    ("kick-dynamics", "dynamics", "kick", 36, None, False),
    ("snare-dynamics", "dynamics", "snare", 36, None, False),
    ("snare-ghosts", "ghosts", "snare", 30, None, False),
    ("snare-rudiments", "rudiments", "snare", 30, None, False),
    ("kick-180", "fastkick", "kick", 24, None, False),
    ("hihat-180", "hats", "hihat", 24, None, False),
    ("tom-rack-fills", "fills", "tom_rack", 32, -60, False),
    ("tom-floor-fills", "fills", "tom_floor", 32, -40, False),
    ("tom-rack-rudiments", "rudiments", "tom_rack", 30, -40, False),
    ("kick-dc-clip", "dynamics", "kick", 24, None, True),
    ("snare-dc-clip", "ghosts", "snare", 24, -60, True),
    ("tom-floor-rudiments", "rudiments", "tom_floor", 30, None, False),
    ("hihat-dynamics", "dynamics", "hihat", 36, -60, False),
]
RATES = [44100, 48000, 96000]
# The few tracks the test command scores: one per kind of trouble, and one of
# the held-out kit.
SHORT = ["m2-kick-dynamics", "m3-snare-ghosts", "co-tom-floor-fills", "m2-hihat-180", "fz-snare-rudiments"]


def track_list():
    out = []
    for k, kit in enumerate(KITS):
        tag = KIT_TAGS[kit]
        for t, (kind, perf, mic, seconds, noise, dcclip) in enumerate(TRACK_KINDS):
            out.append({"name": f"{tag}-{kind}", "kit": kit, "performance": perf, "drum": mic,
                        "rate": RATES[(k + t) % 3], "channels": 2 if (k + t) % 2 == 0 else 1,
                        "seconds": seconds, "noise": noise, "dcClip": dcclip, "heldOut": kit == HELD_OUT})
    return out


class MicPlan:
    """How one microphone hears each part of the kit: gain, delay, darkness
    and pan, drawn per drum and kit from the seed."""

    def __init__(self, rng, mic):
        self.own_gain_db = rng.uniform(-6, -3)
        self.bleed = {}
        for part in KITS["ForzeeStereo"]:
            if part in MIC_PARTS[mic]:
                continue
            cymbal = part in ("crash", "ride") or (part.startswith("hh") and mic != "hihat")
            near = {mic, part}.issubset({"tom_rack", "tom_floor"}) or (mic == "hihat" and part == "snare")
            # Cymbal wash over a tom and the drum next door come in loud.
            lo, hi = (12, 16) if near or (cymbal and mic.startswith("tom")) else (15, 25)
            self.bleed[part] = {"att_db": rng.uniform(lo, hi), "delay_ms": rng.uniform(1.0, 4.0),
                                "corner_hz": rng.uniform(2500, 7000), "pan": rng.uniform(-0.6, 0.6)}
        self.own_pan = rng.uniform(-0.2, 0.2)


def darker(audio, rate, corner_hz, delay_s):
    """A gentle low-pass (first order) and a fractional delay, by the spectrum."""
    n = audio.shape[0] + int(delay_s * rate) + 64
    spectrum = np.fft.rfft(audio, n=n, axis=0)
    f = np.fft.rfftfreq(n, 1.0 / rate)
    h = np.exp(-2j * np.pi * f * delay_s) / (1 + 1j * f / corner_hz)
    return np.fft.irfft(spectrum * h[:, None], n=n, axis=0)


def room_impulse(rng, rate, seconds=0.35):
    n = int(seconds * rate)
    t = np.arange(n) / rate
    ir = rng.standard_normal((n, 2)) * np.exp(-t * 6.9 / seconds)[:, None]
    ir[: int(0.008 * rate)] = 0.0  # the first reflections come after the direct sound
    return ir / np.sqrt((ir ** 2).sum(axis=0))


def convolve(x, ir):
    n = x.shape[0] + ir.shape[0]
    size = 1 << (n - 1).bit_length()
    return np.fft.irfft(np.fft.rfft(x, size, axis=0) * np.fft.rfft(ir, size, axis=0), size, axis=0)[: x.shape[0]]


def pan_gains(pan):
    return np.array([math.cos((pan + 1) * math.pi / 4), math.sin((pan + 1) * math.pi / 4)]) * math.sqrt(2)


def chokes(strokes):
    """The time each open hi-hat stroke is cut by the next hi-hat stroke."""
    cut, hats = {}, sorted((t, i) for i, (t, p, _) in enumerate(strokes) if p.startswith("hh"))
    for (t, i), nxt in zip(hats, hats[1:] + [(None, None)]):
        if strokes[i][1] == "hh_open" and nxt[0] is not None:
            cut[i] = nxt[0]
    return cut


def make_track(track, kits_cache):
    rate, kitname, mic = track["rate"], track["kit"], track["drum"]
    seconds = track["seconds"]
    key = (kitname, rate)
    if key not in kits_cache:
        kits_cache[key] = Kit(kitname, rate)
    kit = kits_cache[key]
    rng = np.random.default_rng(seed_of(track["name"], "performance"))
    perf = PERFORMANCES[track["performance"]]
    bpm_bars = 400
    strokes = [s for s in perf(rng, bpm_bars) if 0.25 <= s[0] + 0.25 < seconds - 1.0]
    strokes = [(t + 0.25, p, lv) for t, p, lv in strokes]
    strokes.sort(key=lambda s: s[0])
    cut = chokes(strokes)
    plan = MicPlan(np.random.default_rng(seed_of(kitname, mic, "microphone")), mic)

    n = int(seconds * rate)
    own = np.zeros((n + rate * 13, 2))
    bleed = np.zeros_like(own)
    kitmix = np.zeros_like(own)  # the whole kit, for the room
    dark_cache = {}
    truth = []
    for i, (t, part, level) in enumerate(strokes):
        layer, gain = kit.stroke(part, level)
        audio = layer.audio
        if i in cut:
            keep = max(1, int((cut[i] - t) * rate))
            fade = min(keep, int(0.010 * rate))
            audio = audio[:keep].copy()
            audio[keep - fade:] *= np.linspace(1, 0, fade)[:, None]
        start = int(round(t * rate))
        kitmix[start:start + audio.shape[0]] += audio * gain
        is_own = part in MIC_PARTS[mic]
        if is_own:
            g = gain * 10 ** (plan.own_gain_db / 20)
            own[start:start + audio.shape[0]] += audio * g * pan_gains(plan.own_pan)
            onset = start + layer.onset
            truth.append({"sample": onset, "part": part, "own": True,
                          "level": round(20 * math.log10(layer.peak * g), 2)})
        else:
            b = plan.bleed[part]
            ck = (id(layer), part)
            if i in cut:
                dark_cache.pop(ck, None)
            if ck not in dark_cache:
                dark_cache[ck] = darker(audio, rate, b["corner_hz"], b["delay_ms"] * 0.001)
            d = dark_cache[ck] if i not in cut else dark_cache.pop(ck)
            g = gain * 10 ** ((plan.own_gain_db - b["att_db"]) / 20)
            bleed[start:start + d.shape[0]] += d * g * pan_gains(b["pan"])
            onset = start + layer.onset + int(round(b["delay_ms"] * 0.001 * rate))
            truth.append({"sample": onset, "part": part, "own": False,
                          "level": round(20 * math.log10(layer.peak * g), 2)})

    nrng = np.random.default_rng(seed_of(track["name"], "noise"))
    room = convolve(kitmix[:n], room_impulse(nrng, rate)) * 10 ** ((plan.own_gain_db - 24) / 20)
    x = own[:n] + bleed[:n] + room
    floor = nrng.standard_normal((n, 2)).cumsum(axis=0)
    floor -= convolve(floor, np.full((64, 1), 1 / 64.0))  # a steep low end off the random walk
    x += floor / np.sqrt((floor ** 2).mean()) * 10 ** (-78 / 20)
    if track["noise"] is not None:
        tt = np.arange(n) / rate
        hum_hz = 50.0 if seed_of(track["name"]) % 2 else 60.0
        hum = sum(np.sin(2 * np.pi * hum_hz * h * tt) / h for h in (1, 2, 3, 5))
        hiss = nrng.standard_normal(n)
        hiss = np.cumsum(hiss) * 0.02 + hiss  # tilted towards the low end, as a room is
        hiss -= convolve(hiss[:, None], np.full((256, 1), 1 / 256.0))[:, 0]
        noise = hum / np.sqrt((hum ** 2).mean()) * 0.5 + hiss / np.sqrt((hiss ** 2).mean()) * 0.85
        noise = noise / np.sqrt((noise ** 2).mean()) * 10 ** (track["noise"] / 20)
        x += noise[:, None]
    if track["dcClip"]:
        tt = np.arange(n) / rate
        bar = 60.0 / 104.0 * 4 if track["performance"] == "dynamics" else 60.0 / 92.0 * 4
        hot = ((tt // bar) % 4 == 2)
        x[hot] *= 10 ** (9 / 20)
        # The drift is added after the hot bars' gain: a gain that jumped with
        # the offset in it would step the offset at every bar line, a click as
        # loud as a stroke that no drum played.
        x += (0.08 * np.sin(2 * np.pi * 0.11 * tt) + 0.05 * np.sin(2 * np.pi * 0.037 * tt + 1.0))[:, None]
        x = np.clip(x, -1.0, 1.0)
        for h in truth:
            if hot[min(h["sample"], n - 1)]:
                h["level"] = round(h["level"] + 9, 2)
                h["clipped"] = True
    peak = np.abs(x).max()
    if not track["dcClip"] and peak > 0.98:
        x *= 0.98 / peak
        for h in truth:
            h["level"] = round(h["level"] + 20 * math.log10(0.98 / peak), 2)
    if track["channels"] == 1:
        x = x.mean(axis=1, keepdims=True)
    truth = [h for h in truth if h["sample"] < n]
    for h in truth:
        h["drum"] = mic if h["own"] else h["part"]
    return x, truth


def write_track(track, out_dir, kits_cache):
    x, truth = make_track(track, kits_cache)
    wav = os.path.join(out_dir, track["name"] + ".wav")
    sf.write(wav + ".part.wav", x, track["rate"], subtype="PCM_24")
    os.replace(wav + ".part.wav", wav)
    meta = dict(track, hits=truth,
                bleedPlan="own microphone at a seeded gain; the rest of the kit 12-25 dB down, 1-4 ms later, low-passed")
    with open(os.path.join(out_dir, track["name"] + ".json"), "w") as f:
        json.dump(meta, f, indent=0)
    return wav


def main(argv):
    if not argv or argv[0] in ("-h", "--help"):
        print(__doc__)
        return 0 if argv else 2
    all_tracks = track_list()
    if "--list" in argv:
        for s in all_tracks:
            print(f'{s["name"]:28} {s["kit"]:24} {s["drum"]:10} {s["performance"]:10} {s["rate"]} Hz '
                  f'{"stereo" if s["channels"] == 2 else "mono"} {s["seconds"]} s'
                  f'{"" if s["noise"] is None else " noise %d dBFS" % s["noise"]}{" DC+clip" if s["dcClip"] else ""}'
                  f'{" (held out)" if s["heldOut"] else ""}')
        return 0
    out_dir = argv[0]
    os.makedirs(out_dir, exist_ok=True)
    if "--short" in argv:
        all_tracks = [s for s in all_tracks if s["name"] in SHORT]
    if "--only" in argv:
        names = set(argv[argv.index("--only") + 1].split(","))
        all_tracks = [s for s in all_tracks if s["name"] in names]
    cache = {}
    for s in all_tracks:
        write_track(s, out_dir, cache)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
