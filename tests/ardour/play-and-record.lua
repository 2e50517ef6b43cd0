-- ardour7-lua play-and-record.lua DIR NAME FORMAT
-- The Ardour steps of docs/first-steps.md, in Ardour itself: insert Tolvane
-- Trigger (FORMAT: LV2 or VST3) on the audio track "Drums", turn off the
-- track's Strict I/O so that the plug-in's MIDI reaches a MIDI output of the
-- track, connect that output to a new MIDI track alone, record the MIDI track
-- while the drum region plays, and print the notes it recorded, one line
-- each: "note SAMPLE NOTE VELOCITY CHANNEL" (the channel counted from 1).
local dir, name, format = arg[1], arg[2], arg[3]

ARDOUR.config():set_hide_dummy_backend(false)
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no Dummy backend")
assert(load_session(dir, name), "could not load the session")

local drums, plugin, notesTrack = nil, nil, nil
local function finish(status)
	drums, plugin, notesTrack = nil, nil, nil
	collectgarbage()
	close_session()
	os.exit(status)
end
local function fail(message)
	print("FAILED: " .. message)
	finish(1)
end

drums = Session:route_by_name("Drums")
if drums:isnil() then fail("no track Drums") end
local drumEnd = 0
for r in drums:to_track():playlist():region_list():iter() do
	drumEnd = math.max(drumEnd, r:position():samples() + r:length():samples())
end
if drumEnd == 0 then fail("no drum region on the track") end

-- 1. Insert the plug-in at the top of the track, as the mixer strip's New
--    Plugin does. New tracks keep Strict I/O (Ardour's preference for them).
local ptype = (format == "LV2") and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
plugin = ARDOUR.LuaAPI.new_plugin(Session, "Tolvane Trigger", ptype, "")
if plugin:isnil() then
	local seen = {}
	for p in ARDOUR.LuaAPI.list_plugins():iter() do
		if string.find(p.name, "Tolvane") then table.insert(seen, p.name .. " (type " .. tostring(p.type) .. ")") end
	end
	fail("Ardour does not find Tolvane Trigger as " .. format .. "; it knows: " .. table.concat(seen, ", "))
end
drums:set_strict_io(true)
if not drums:add_processor_by_index(plugin, 0, nil, true) then fail("the track refused the plug-in") end
if drums:output():n_ports():n_midi() ~= 0 then fail("a MIDI output with Strict I/O on: the guide's step 2 is not needed") end

-- 2. Strict I/O off: Ardour gives the track a MIDI output for the plug-in's MIDI.
drums:set_strict_io(false)
if drums:output():n_ports():n_midi() ~= 1 then fail("no MIDI output on the drum track with Strict I/O off") end

-- 3. A MIDI track whose input is the drum track's MIDI output and nothing else.
local midiTracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
                                          ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true,
                                          ARDOUR.PluginInfo(), nil, nil, 1, "Drum MIDI",
                                          ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
if midiTracks:size() ~= 1 then fail("no MIDI track") end
notesTrack = midiTracks:front()
midiTracks = nil
notesTrack:input():disconnect_all(nil)
local out = drums:output():midi(0)
if out:connect(notesTrack:input():midi(0):name()) ~= 0 then fail("could not connect the MIDI ports") end
print("routed " .. out:name() .. " -> " .. notesTrack:input():midi(0):name())
out = nil

-- 4. Record the MIDI track while the drum region plays from the start.
notesTrack:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep(300000)
Session:maybe_enable_record(false)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
local waited = 0
while Session:transport_sample() < drumEnd + Session:sample_rate() // 10 do
	ARDOUR.LuaAPI.usleep(100000)
	waited = waited + 1
	if waited > 1200 then fail("the transport did not play the drum region through") end
end
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
waited = 0
while Session:transport_rolling() do
	ARDOUR.LuaAPI.usleep(100000)
	waited = waited + 1
	if waited > 100 then fail("the transport did not stop") end
end
-- The recording becomes a region once the disk thread has written it.
waited = 0
while notesTrack:to_track():playlist():region_list():size() == 0 do
	ARDOUR.LuaAPI.usleep(100000)
	waited = waited + 1
	if waited > 100 then fail("nothing was recorded on the MIDI track") end
end

-- 5. The notes on the MIDI track, in samples from the session's start.
local count = 0
for r in notesTrack:to_track():playlist():region_list():iter() do
	local midiRegion = r:to_midiregion()
	local origin = midiRegion:position():samples() - midiRegion:start():samples()
	for n in ARDOUR.LuaAPI.note_list(midiRegion:model()):iter() do
		-- Note times are beats from the region's source start ("B:T", 1920
		-- ticks a beat); a new session runs at 120 bpm, half a second a beat.
		local beats, ticks = string.match(n:time():str(), "^(%d+):(%d+)$")
		local at = origin + math.floor((tonumber(beats) + tonumber(ticks) / 1920) * Session:sample_rate() / 2 + 0.5)
		print(string.format("note %d %d %d %d", at, n:note(), n:velocity(), n:channel() + 1))
		count = count + 1
	end
	midiRegion = nil
end
print("notes recorded: " .. count)
Session:save_state("", false, false, false, false, false)
finish(0)
