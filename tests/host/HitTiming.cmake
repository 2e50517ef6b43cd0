# expect_notes_after_onsets(ONSETS EVENTS LOW HIGH WHAT): the k-th note-on
# (status 99, channel 10) of the renderer's event list EVENTS lies LOW..HIGH
# samples after the k-th onset listed in ONSETS.
function(expect_notes_after_onsets onsets_file events_file low high what)
    file(STRINGS "${onsets_file}" onsets)
    file(STRINGS "${events_file}" events REGEX " 99 ")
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
