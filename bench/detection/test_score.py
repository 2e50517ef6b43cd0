#!/usr/bin/python3
"""The scorer on made-up truths whose every figure is worked out by hand.

At 1000 Hz one sample is one millisecond: the 2 ms and 25 ms windows are 2
and 25 samples, and the notes below carry a constant delay of 10 samples.
"""
import os, sys, tempfile, unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import score  # noqa: E402

TRUTH = {"rate": 1000, "hits": [
    {"sample": 100, "own": True, "level": -30.0},
    {"sample": 200, "own": True, "level": -20.0},
    {"sample": 300, "own": True, "level": -10.0},
    {"sample": 400, "own": True, "level": -5.0},
    {"sample": 500, "own": True, "level": 0.0},   # never played: a miss
    {"sample": 700, "own": False, "level": -25.0},
    {"sample": 900, "own": False, "level": -25.0},
]}

# sample, bytes; what each line is there for
EVENTS = """\
110 99 26 0a
150 89 26 00
213 99 26 14
250 89 26 00
311 99 26 28
320 89 26 00
330 99 26 1e
340 89 26 00
420 99 26 1e
420 89 26 00
715 99 26 32
730 89 26 00
731 89 26 00
800 99 26 46
805 99 26 46
"""
# 110: 0 ms late. 213: 3 ms (inside 25 ms only). 311: 1 ms. 330: a second
# note on the hit 311 took, 20 ms after it: false. 420: 10 ms, note-off at its
# own sample (zero length), velocity out of order with 311. 715: 5 ms after a
# bleed hit: a bleed note. 731: note-off with no note on. 800 and 805: false,
# the second a note-on while the first sounds, and left hanging.

EXPECTED = {
    "notes": 8, "ownHits": 5, "bleedHits": 2,
    "matched2": 2, "P2": 2 / 8, "R2": 2 / 5, "F2": 2 * (2 / 8) * (2 / 5) / (2 / 8 + 2 / 5),
    "matched25": 4, "P25": 4 / 8, "R25": 4 / 5, "F25": 2 * 0.5 * 0.8 / 1.3,
    "bleedNotes": 1,
    "medianMs": 2.0,  # errors 0, 1, 3, 10
    "p95Ms": 10.0,
    # velocities 10 20 40 30 against levels -30 -20 -10 -5: rank differences 0 0 1 1
    "velocityRank": 1 - 6 * 2 / (4 * (16 - 1)),
    "midiFaults": {"noteOnWhileOn": 1, "offWithoutOn": 1, "zeroLength": 1, "hanging": 1},
}


def scored(truth, events_text, delay):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write(events_text)
    try:
        return score.score(truth, score.read_events(f.name), delay)
    finally:
        os.unlink(f.name)


class ScorerTest(unittest.TestCase):
    def check(self, got, expected):
        for key, value in expected.items():
            if isinstance(value, float):
                self.assertAlmostEqual(got[key], value, places=9, msg=key)
            else:
                self.assertEqual(got[key], value, key)

    def test_every_figure_of_a_made_up_run(self):
        self.check(scored(TRUTH, EVENTS, 10), EXPECTED)

    def test_cases(self):
        perfect = "".join(f"{s + 4} 99 26 40\n{s + 30} 89 26 00\n" for s in (100, 200, 300, 400, 500))
        cases = [
            # name, events, delay, expected
            ("every hit found on time", perfect, 4,
             {"F2": 1.0, "F25": 1.0, "bleedNotes": 0, "medianMs": 0.0, "p95Ms": 0.0, "velocityRank": None,
              "midiFaults": {"noteOnWhileOn": 0, "offWithoutOn": 0, "zeroLength": 0, "hanging": 0}}),
            ("the same notes without their delay taken off: 4 ms late", perfect, 0,
             {"F2": 0.0, "F25": 1.0, "medianMs": 4.0}),
            ("no note at all", "", 0, {"P25": 0.0, "R25": 0.0, "F25": 0.0, "medianMs": None, "p95Ms": None}),
            ("notes on bleed only", "705 99 26 40\n706 89 26 00\n905 99 26 40\n930 89 26 00\n", 0,
             {"F25": 0.0, "bleedNotes": 2}),
            ("two notes on one hit: one matched, one false", "100 99 26 40\n101 89 26 00\n102 99 26 40\n103 89 26 00\n", 0,
             {"matched2": 1, "matched25": 1, "notes": 2, "P2": 0.5}),
        ]
        for name, events, delay, expected in cases:
            with self.subTest(name):
                self.check(scored(TRUTH, events, delay), expected)

    def test_the_closest_pair_wins(self):
        # A note 20 ms before hit 100 and one 1 ms after it: the later, closer
        # note takes the hit, though the earlier one comes first.
        got = scored(TRUTH, "80 99 26 40\n81 89 26 00\n101 99 26 40\n102 89 26 00\n", 0)
        self.assertEqual(got["matched25"], 1)
        self.assertEqual(got["medianMs"], 1.0)


if __name__ == "__main__":
    unittest.main()
