#!/usr/bin/python3
"""bench/detection/auto_table.py RESULTS.json WORK

The detection bench's AUTO table, per track: the defaults and defaults +
AUTO, each preset alone and preset + AUTO (F2 / F25 / bleed notes), and what
AUTO set, read from the states the bench saved. RESULTS.json is the bench's
--json output and WORK its --work folder of the same run, e.g.

    bash scripts/detection-bench.sh --build build --work /tmp/bench --json /tmp/bench.json
    /usr/bin/python3 bench/detection/auto_table.py /tmp/bench.json /tmp/bench
"""
import json, os, re, sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
import bench  # noqa: E402

SET = ["threshold", "maxLevel", "retrigger", "fingerprint", "match", "fpWindow", "lowCut", "highCut"]


def figures(r):
    if r is None:
        return "–"
    if "error" in r:
        return "failed"
    return f'{r["F2"]:.2f} / {r["F25"]:.2f} / {r["bleedNotes"]}'


def what_auto_set(work, track, start, auto):
    """What the AUTO run left against the run it started from."""
    if auto is None or "error" in auto:
        return "set nothing"

    def state(config):
        return bench.read_state_parameters(os.path.join(work, "runs", track, re.sub(r"\W+", "-", config), "final.state"))
    before, after = state(start), state(start + " + AUTO")
    if all(abs(before[k] - after[k]) < 1e-6 for k in SET):
        return "kept as they were"
    g = lambda v: f"{v:g}"
    text = f'thr {g(round(after["threshold"], 1))}, max {g(round(after["maxLevel"], 1))}, retrig {g(round(after["retrigger"]))}'
    if after["fingerprint"] > 0.5:
        text += f', bleed rej. (match {after["match"]:.2f}, {g(after["fpWindow"])} ms)'
    if abs(before["lowCut"] - after["lowCut"]) > 1e-6 or abs(before["highCut"] - after["highCut"]) > 1e-6:
        text += f', filters {g(round(after["lowCut"]))}-{g(round(after["highCut"]))} Hz'
    return text


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    results = json.load(open(argv[0]))
    work = argv[1]
    by = {(r["track"], r["config"]): r for r in results}
    tracks = []
    for r in results:
        if r["track"] not in tracks:
            tracks.append(r["track"])
    lines = ["| track | defaults | defaults + AUTO | AUTO set (from the defaults) | preset | preset alone | preset + AUTO | AUTO set (after the preset) |",
             "|---|---|---|---|---|---|---|---|"]
    for t in tracks:
        presets = [p for p in bench.PRESET_DRUMS if (t, p) in by]
        first = True
        for p in presets or [None]:
            left = (f'| {t} | {figures(by.get((t, "defaults")))} | {figures(by.get((t, "defaults + AUTO")))} | '
                    f'{what_auto_set(work, t, "defaults", by.get((t, "defaults + AUTO")))} |') if first else "|  |  |  |  |"
            right = (f' {p} | {figures(by.get((t, p)))} | {figures(by.get((t, p + " + AUTO")))} | '
                     f'{what_auto_set(work, t, p, by.get((t, p + " + AUTO")))} |') if p else " – | – | – | – |"
            lines.append(left + right)
            first = False
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
