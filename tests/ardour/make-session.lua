-- ardour7-lua make-session.lua DIR NAME DRUM.wav
-- A new 48 kHz session with a mono audio track "Drums" holding the first
-- channel of DRUM.wav (24-bit PCM) as a region at the start. Ardour's Lua has
-- no import without its editor, so a bounce makes a region of silence as long
-- as the drum, and the drum is written over the bounce's file once the
-- session is closed. Prints the path of that file.
local dir, name, drumPath = arg[1], arg[2], arg[3]

local function u16(s, at) return string.unpack("<I2", s, at) end
local function u32(s, at) return string.unpack("<I4", s, at) end

local f = assert(io.open(drumPath, "rb"), "cannot read " .. drumPath)
local wav = f:read("a")
f:close()
assert(wav:sub(1, 4) == "RIFF" and wav:sub(9, 12) == "WAVE", drumPath .. " is not a WAV file")
local at, channels, rate, bits, data = 13, nil, nil, nil, nil
while at + 8 <= #wav do
	local id, size = wav:sub(at, at + 3), u32(wav, at + 4)
	if id == "fmt " then
		channels, rate, bits = u16(wav, at + 10), u32(wav, at + 12), u16(wav, at + 22)
	elseif id == "data" then
		data = wav:sub(at + 8, at + 7 + size)
	end
	at = at + 8 + size + (size % 2)
end
assert(channels and data and bits == 24, drumPath .. ": a 24-bit PCM WAV file is expected")
local frame = channels * 3
local samples = #data // frame

ARDOUR.config():set_hide_dummy_backend(false)
assert(AudioEngine:set_backend("None (Dummy)", "", ""), "no Dummy backend")
assert(create_session(dir, name, rate), "could not create the session")

local tracks = Session:new_audio_track(1, 2, nil, 1, "Drums", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true, false)
assert(tracks:size() == 1, "no audio track")
local drums = tracks:front()
local region = drums:bounce_range(0, samples, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "drum", false)
assert(not region:isnil(), "no region")
drums:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
local source = region:source(0):to_filesource():path()
Session:save_state("", false, false, false, false, false)
-- The session's objects go before the session does.
region, drums, tracks = nil, nil, nil
collectgarbage()
close_session()

-- The first channel of the drum, as 24-bit mono PCM.
local pieces = {}
for i = 0, samples - 1 do
	pieces[#pieces + 1] = data:sub(i * frame + 1, i * frame + 3)
end
local mono = table.concat(pieces)
local out = assert(io.open(source, "wb"), "cannot write " .. source)
out:write("RIFF", string.pack("<I4", 36 + #mono), "WAVE",
          "fmt ", string.pack("<I4I2I2I4I4I2I2", 16, 1, 1, rate, rate * 3, 3, 24),
          "data", string.pack("<I4", #mono), mono)
out:close()
print("region source " .. source)
print("samples " .. samples)
