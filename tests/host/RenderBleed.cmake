# Bleed rejection as a user runs it without a DAW: learn a fingerprint from a
# snare-only track (in-process, the state saved with the Match the learning
# set), then run the built bundle over the same snare with loud hi-hat and kick
# bleed, the fingerprint loaded and Match left as learning set it.
include("${CMAKE_CURRENT_LIST_DIR}/HitTiming.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

foreach(kind clean bleed)
    execute_process(COMMAND "${MAKE_DEMO}" "${WORK}/${kind}.wav" "${WORK}/${kind}.txt" 48000 ${kind} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "demo track generation failed")
    endif()
endforeach()

function(render out)
    execute_process(COMMAND "${RENDER}" --plugin "${BUNDLE}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
    message("${o}${e}")
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "renderer failed with ${rc}")
    endif()
    set(${out} "${o}" PARENT_SCOPE)
endfunction()

render(learned --quiet --in "${WORK}/clean.wav" --learn --save-state "${WORK}/snare.state" threshold=-24)
if(NOT learned MATCHES "fingerprint learned from 10 hits")
    message(FATAL_ERROR "no fingerprint learned")
endif()
if(NOT learned MATCHES "suggested Match: 0\\.9[0-9] ")
    message(FATAL_ERROR "learning should set a Match a little below its least alike hit")
endif()

# Without a fingerprint every strike of the kit triggers: the hi-hat on all
# 32 eighths of the four bars (the kick and the backbeat snares fall on some
# of them) and the two ghost snares on sixteenths.
render(without --quiet --in "${WORK}/bleed.wav" threshold=-24)
hit_count(count "${without}")
if(NOT count EQUAL 34)
    message(FATAL_ERROR "the bleed track should trigger on all 34 strikes without a fingerprint, got ${count}")
endif()

# The 10 snare hits are 8 backbeats and 2 ghost notes: the soft ones pass too.
render(with --in "${WORK}/bleed.wav" --load-state "${WORK}/snare.state" --events "${WORK}/hits.txt"
       threshold=-24 fingerprint=On)
hit_count(count "${with}")
if(NOT count EQUAL 10)
    message(FATAL_ERROR "expected the 10 snare hits only, got ${count}")
endif()
if(NOT with MATCHES "latency: 0 samples")
    message(FATAL_ERROR "unexpected latency")
endif()

# Each note-on comes the fingerprint window (12 ms, 576 samples) after its onset, give or take the attack.
expect_notes_after_onsets("${WORK}/bleed.txt" "${WORK}/hits.txt" 576 672 "hit")

# The first six seconds hold 21 strikes, the loudest at -4.2 dB, and silence
# between them: Max Level 1 dB under the loudest, the threshold 36 dB under it.
render(calibrated --quiet --in "${WORK}/bleed.wav" --calibrate)
set(expected "calibration: threshold -41.2 dB, max level -5.2 dB (21 hits, floor -90.0 dB, loudest -4.2 dB)\n")
string(FIND "${calibrated}" "${expected}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "expected ${expected}")
endif()
message("bleed rejected, snares kept, calibration ran")
