# The run command's pictures of the window: the renderer opens the bundle's
# window on a virtual X display, plays the demo through it and writes a PNG of
# each mode at the mode's size; without a display it says so and fails. Each
# bundle of BUNDLES ("|" between them: the VST3, the LV2) is pictured.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

execute_process(COMMAND "${MAKE_DEMO}" "${WORK}/demo.wav" RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "demo track generation failed")
endif()

# The demo's last hit has velocity 99; the readout's velocity bar is 174 px
# wide from x0 on row 203 (x0 638 in the common window, 838 in the advanced
# one), so 99/127 of it, 135.6 px, is lit: x0 + 134 in the light accent,
# x0 + 136 in the dark of the empty bar. A blank picture, or one taken before
# the demo played through the window, shows neither.
set(lit FFFF9A7A)
set(dark FF06070D)
string(REPLACE "|" ";" bundles "${BUNDLES}")
list(GET bundles 0 BUNDLE)
foreach(bundle ${bundles})
get_filename_component(format "${bundle}" LAST_EXT)
foreach(mode common advanced)
    set(flag)
    set(size "980 720")
    set(x0 638)
    if(mode STREQUAL "advanced")
        set(flag --advanced)
        set(size "1180 880")
        set(x0 838)
    endif()
    execute_process(COMMAND "${XVFB_RUN}" -a -s "-screen 0 1920x1200x24"
                            "${RENDER}" --plugin "${bundle}" --in "${WORK}/demo.wav" --quiet
                            --screenshot "${WORK}/window-${mode}.png" ${flag} threshold=-24
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${format} ${mode}: renderer failed with ${rc}:\n${out}${err}")
    endif()

    # The PNG header: signature, then the IHDR chunk with width and height.
    file(READ "${WORK}/window-${mode}.png" header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 0 16 signature)
    string(SUBSTRING "${header}" 32 8 width)
    string(SUBSTRING "${header}" 40 8 height)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT "${width} ${height}" STREQUAL size)
        message(FATAL_ERROR "${format} ${mode}: expected a ${size} PNG, got ${signature} ${width} ${height}")
    endif()

    math(EXPR last_lit "${x0} + 134")
    math(EXPR first_dark "${x0} + 136")
    set(expected "${x0},203 ${lit}" "${last_lit},203 ${lit}" "${first_dark},203 ${dark}")
    execute_process(COMMAND "${PIXELS}" "${WORK}/window-${mode}.png" ${x0},203 ${last_lit},203 ${first_dark},203
                    RESULT_VARIABLE rc OUTPUT_VARIABLE pixels)
    foreach(e ${expected})
        if(NOT rc EQUAL 0 OR NOT pixels MATCHES "${e}")
            message(FATAL_ERROR "${format} ${mode}: expected the pixel ${e}, the picture has:\n${pixels}")
        endif()
    endforeach()
endforeach()
endforeach()

# No display: a clear message and a failure, not a crash or a blank picture.
execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY
                        "${RENDER}" --plugin "${BUNDLE}" --in "${WORK}/demo.wav" --quiet
                        --screenshot "${WORK}/nowhere.png"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "X display")
    message(FATAL_ERROR "without a display: exit ${rc}, said:\n${out}${err}")
endif()
