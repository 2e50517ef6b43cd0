# Runs the renderer as a user would, on the project's demo track, and checks
# that every snare hit came out as a note within the analysis window.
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
string(REGEX MATCH "hits: ([0-9]+)" _ "${out}")
if(NOT CMAKE_MATCH_1 EQUAL expected)
    message(FATAL_ERROR "expected ${expected} hits, the renderer found ${CMAKE_MATCH_1}")
endif()

# Every note-on lies within 2 ms after its snare onset plus the 2 ms scan.
file(STRINGS "${WORK}/hits.txt" events REGEX " 99 ")
set(i 0)
foreach(e ${events})
    string(REGEX MATCH "^[0-9]+" sample "${e}")
    list(GET onsets ${i} onset)
    math(EXPR delta "${sample} - ${onset}")
    if(delta LESS 96 OR delta GREATER 192)
        message(FATAL_ERROR "hit ${i}: note-on at ${sample}, onset ${onset}")
    endif()
    math(EXPR i "${i} + 1")
endforeach()
message("all ${expected} demo hits found on time")
