# Runs the renderer as a user would, on the project's demo track, and checks
# that every snare hit came out as a note within the analysis window.
include("${CMAKE_CURRENT_LIST_DIR}/HitTiming.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

execute_process(COMMAND "${MAKE_DEMO}" "${WORK}/demo.wav" "${WORK}/onsets.txt" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "demo track generation failed")
endif()

execute_process(COMMAND "${RENDER}" --plugin "${BUNDLE}" --in "${WORK}/demo.wav" --out "${WORK}/out.wav"
                        --midi "${WORK}/hits.mid" --events "${WORK}/hits.txt" --block 0-600 threshold=-24
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "renderer failed with ${rc}")
endif()

foreach(f out.wav hits.mid hits.txt)
    if(NOT EXISTS "${WORK}/${f}")
        message(FATAL_ERROR "renderer did not write ${f}")
    endif()
endforeach()

file(STRINGS "${WORK}/onsets.txt" onsets)
list(LENGTH onsets expected)
hit_count(count "${out}")
if(NOT count EQUAL expected)
    message(FATAL_ERROR "expected ${expected} hits, the renderer found ${count}")
endif()

# Every note-on lies within 2 ms after its snare onset plus the 2 ms scan.
expect_notes_after_onsets("${WORK}/onsets.txt" "${WORK}/hits.txt" 96 192 "hit")
message("all ${expected} demo hits found on time")
