"""The detection bench's AUTO rows: each factory preset on its drum's tracks,
then AUTO on the first ten seconds and the whole track rendered with what it
set ("PRESET + AUTO"), and AUTO from the defaults on every track
("defaults + AUTO"). bench.py adds them after its own configurations:

    import auto_configs  # noqa: E402
    CONFIGS += auto_configs.configs(PRESET_DRUMS)

Each step list is what the renderer runs on the track (bench.py adds --plugin,
--in, --quiet, and --events and --save-state to the last, scored, step). A run
in which AUTO cannot decide exits 1 and shows as failed."""


def configs(preset_drums):
    def with_preset(name):
        return lambda ctx: [["--preset", ctx.preset_file(name), "--auto"]]

    rows = [{"name": name + " + AUTO", "drums": (drum,), "steps": with_preset(name)}
            for name, drum in preset_drums.items()]
    rows.append({"name": "defaults + AUTO", "drums": None, "steps": lambda ctx: [["--auto"]]})
    return rows
