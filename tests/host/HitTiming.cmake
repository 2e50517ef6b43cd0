# hit_count(OUT TEXT): the number after "hits: " in the renderer's summary
# TEXT; fails when the summary has none.
function(hit_count out text)
    if(NOT text MATCHES "hits: ([0-9]+)")
        message(FATAL_ERROR "no hit count in the renderer's output")
    endif()
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# expect_notes_after_onsets(ONSETS EVENTS LOW HIGH WHAT): the renderer's event
# list EVENTS holds exactly one note-on (status 99, channel 10) per onset
# listed in ONSETS, and the k-th lies LOW..HIGH samples after the k-th onset.
function(expect_notes_after_onsets onsets_file events_file low high what)
    file(STRINGS "${onsets_file}" onsets)
    file(STRINGS "${events_file}" events REGEX " 99 ")
    list(LENGTH onsets onset_count)
    list(LENGTH events note_count)
    if(onset_count EQUAL 0 OR NOT note_count EQUAL onset_count)
        message(FATAL_ERROR "${what}: ${note_count} note-ons for ${onset_count} onsets")
    endif()
    set(i 0)
    foreach(e ${events})
        string(REGEX MATCH "^[0-9]+" sample "${e}")
        list(GET onsets ${i} onset)
        math(EXPR delta "${sample} - ${onset}")
        if(delta LESS ${low} OR delta GREATER ${high})
            message(FATAL_ERROR "${what} ${i}: note-on at ${sample}, onset ${onset}")
        endif()
        math(EXPR i "${i} + 1")
    endforeach()
endfunction()
