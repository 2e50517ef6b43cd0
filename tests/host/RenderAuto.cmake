# AUTO as a user runs it without a DAW: the renderer listens to the start of
# a demo track, prints what it set, and renders the whole track with it;
# where it cannot decide it exits 1 naming why and writes nothing.
include("${CMAKE_CURRENT_LIST_DIR}/HitTiming.cmake")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

function(make_demo kind rate)
    execute_process(COMMAND "${MAKE_DEMO}" "${WORK}/${kind}.wav" "${WORK}/${kind}.txt" ${rate} ${kind} 8 RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "demo track generation failed")
    endif()
endfunction()

# render(OUT STATUS args...): the renderer's output and exit status.
function(render out status)
    execute_process(COMMAND "${RENDER}" --plugin "${BUNDLE}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE o ERROR_VARIABLE e)
    message("${o}${e}")
    set(${out} "${o}${e}" PARENT_SCOPE)
    set(${status} ${rc} PARENT_SCOPE)
endfunction()

# At the defaults and from the preset-free start, each drum alone with its
# quiet bleed: AUTO keeps every stroke of the whole track, the second half it
# never heard included, and nothing else; each note-on comes the analysis
# window after its onset (4 to 20 ms, whichever window AUTO chose).
foreach(kind clean kick tom1 hihat)
    make_demo(${kind} 48000)
    render(out rc --quiet --in "${WORK}/${kind}.wav" --auto --events "${WORK}/${kind}-hits.txt"
           --report "${WORK}/${kind}.json" --save-state "${WORK}/${kind}.state")
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${kind}: AUTO failed with ${rc}")
    endif()
    # Where the settings as they are already find every stroke, AUTO says it
    # found nothing better and keeps them.
    if(NOT out MATCHES "AUTO: (found nothing better than the settings as they are and kept them: )?threshold -[0-9.]+ dB, max level -?[0-9.]+ dB, retrigger [0-9]+ ms")
        message(FATAL_ERROR "${kind}: AUTO did not print what it set")
    endif()
    expect_notes_after_onsets("${WORK}/${kind}.txt" "${WORK}/${kind}-hits.txt" 96 1056 "${kind}")
    file(READ "${WORK}/${kind}.json" report)
    string(JSON succeeded GET "${report}" inputs 0 auto succeeded)
    string(JSON own GET "${report}" inputs 0 auto heard ownHits)
    string(JSON threshold GET "${report}" inputs 0 auto set threshold)
    if(NOT succeeded OR own LESS 3)
        message(FATAL_ERROR "${kind}: the report should say what AUTO heard and set")
    endif()
    # The saved state holds what AUTO set: the same track from it gives the same notes.
    render(again rc --quiet --in "${WORK}/${kind}.wav" --load-state "${WORK}/${kind}.state" --in-process
           --events "${WORK}/${kind}-again.txt")
    file(READ "${WORK}/${kind}-hits.txt" first)
    file(READ "${WORK}/${kind}-again.txt" second)
    if(NOT first STREQUAL second)
        message(FATAL_ERROR "${kind}: the saved state does not give the notes AUTO's run gave")
    endif()
endforeach()

# It combines with a preset and listens as long as asked.
render(out rc --quiet --in "${WORK}/kick.wav" --preset "${PRESETS}/Kick.vstpreset" --auto --auto-seconds 6
       --events "${WORK}/kick-preset.txt")
if(NOT rc EQUAL 0 OR NOT out MATCHES "preset Kick.vstpreset" OR NOT out MATCHES " 6\\.0 s heard")
    message(FATAL_ERROR "AUTO after a preset, listening six seconds, should succeed")
endif()
expect_notes_after_onsets("${WORK}/kick.txt" "${WORK}/kick-preset.txt" 96 1056 "kick after the preset")

# A file shorter than the listening, and silence (the sampler replacing the
# track with no sample loaded): exit 1, the reason named, nothing written.
render(short rc --quiet --in "${WORK}/clean.wav" --auto --auto-seconds 30 --out "${WORK}/never.wav")
if(NOT rc EQUAL 1 OR NOT short MATCHES "shorter than the 30\\.0 s it listens to")
    message(FATAL_ERROR "a file shorter than the listening should fail with 1, naming why")
endif()
render(made rc --quiet --in "${WORK}/clean.wav" sampler=Replace --out "${WORK}/silence.wav")
render(silent rc --quiet --in "${WORK}/silence.wav" --auto --out "${WORK}/never.wav" --save-state "${WORK}/never.state"
       --report "${WORK}/never.json")
if(NOT rc EQUAL 1 OR NOT silent MATCHES "AUTO set nothing: it heard no hit")
    message(FATAL_ERROR "AUTO on silence should fail with 1, naming why")
endif()
foreach(f never.wav never.state never.json)
    if(EXISTS "${WORK}/${f}")
        message(FATAL_ERROR "a failed AUTO wrote ${f}")
    endif()
endforeach()

# Bad usage is bad usage.
render(usage rc --quiet --in "${WORK}/clean.wav" --auto-seconds 5)
if(NOT rc EQUAL 2 OR NOT usage MATCHES "--auto-seconds goes with --auto")
    message(FATAL_ERROR "--auto-seconds alone should be bad usage")
endif()
render(usage rc --quiet --in "${WORK}/clean.wav" --auto --auto-seconds 0.1)
if(NOT rc EQUAL 2)
    message(FATAL_ERROR "--auto-seconds 0.1 should be bad usage")
endif()
message("AUTO set every demo drum from its start, kept every stroke, and refused what it could not do")
