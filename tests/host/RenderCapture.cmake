# Recording as a user runs it without a DAW: the hits of a track at 100 bpm
# from bar 5 become a MIDI file to drop on bar 5 and a sample set, which then
# replaces the drums of the same track through the built bundle.
include("${CMAKE_CURRENT_LIST_DIR}/HitTiming.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${MAKE_DEMO}" "${WORK}/snare.wav" "${WORK}/onsets.txt" RESULT_VARIABLE rc)

execute_process(COMMAND "${RENDER}" --quiet --in "${WORK}/snare.wav" --tempo 100 --start-bar 5
                        --export-midi "${WORK}/out" --create-samples "${WORK}/out" --name Demo
                        --save-state "${WORK}/kit.state" threshold=-24
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "renderer failed with ${rc}")
endif()
if(NOT out MATCHES "export: 10 golpes MIDI a 100.0 bpm: Demo_[0-9-]+\\.mid \\(soltalo en el compas 5\\)")
    message(FATAL_ERROR "unexpected export message")
endif()
if(NOT out MATCHES "samples: 6 muestras")
    message(FATAL_ERROR "unexpected sample set message")
endif()
file(GLOB wavs "${WORK}/out/Demo_*/*.wav")
list(LENGTH wavs count)
if(NOT count EQUAL 6)
    message(FATAL_ERROR "expected 6 WAV files, found ${count}")
endif()

# The saved state now points the slots at the new samples: replace the drums with them.
execute_process(COMMAND "${RENDER}" --plugin "${BUNDLE}" --quiet --in "${WORK}/snare.wav" --load-state "${WORK}/kit.state"
                        --out "${WORK}/replaced.wav" sampler=Replace align=On
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0 OR NOT out MATCHES "hits: 10[^0-9]" OR NOT out MATCHES "latency: 96 samples")
    message(FATAL_ERROR "replacing through the bundle failed")
endif()
# The recorded samples sound at the hits: the replaced track, run through the
# bundle once more, has its ten hits where the snare's were. A hit's note (and
# its voice) starts 96..192 samples after the onset; the sample holds 3 ms
# (144 samples) of pre-roll before its own onset, which is found 96..192
# samples after it in turn.
execute_process(COMMAND "${RENDER}" --plugin "${BUNDLE}" --quiet --in "${WORK}/replaced.wav" --events "${WORK}/replaced.txt"
                        threshold=-24
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
file(STRINGS "${WORK}/onsets.txt" onsets)
list(LENGTH onsets expected)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "renderer failed with ${rc}")
endif()
hit_count(count "${out}")
if(NOT count EQUAL expected)
    message(FATAL_ERROR "the replaced track should hold ${expected} hits, found ${count}")
endif()
expect_notes_after_onsets("${WORK}/onsets.txt" "${WORK}/replaced.txt" 336 528 "replaced hit")
message("recorded, exported, and replaced with the recorded kit, which sounds at every hit")
