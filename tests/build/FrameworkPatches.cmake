# The build's patching of the framework, on small copies of the files the
# patches change:
#   - as Debian ships them: every patch applies, the patched files differ from
#     Debian's and every other file is copied as it is; configuring again
#     rewrites nothing (time stamps kept, so nothing recompiles);
#   - with a line a patch changes changed otherwise, or with the patch's change
#     already made: configuring stops, naming the patch and the file.
# cmake -DMODULE=<PatchedFramework.cmake> -DDEBIAN_MODULES=<folder> -DWORK=<folder> -P FrameworkPatches.cmake

cmake_minimum_required(VERSION 3.22)
include("${MODULE}")
file(GLOB patches "${TOLVANE_FRAMEWORK_PATCHES_DIR}/*.patch")
list(SORT patches)
if(NOT patches)
    message(FATAL_ERROR "no patches in ${TOLVANE_FRAMEWORK_PATCHES_DIR}")
endif()

file(REMOVE_RECURSE "${WORK}")
set(driver "${WORK}/apply.cmake")
file(WRITE "${driver}" "cmake_minimum_required(VERSION 3.22)\ninclude(\"${MODULE}\")\n"
                       "tolvane_patch_framework_modules(\"\${SOURCE}\" \"\${COPY}\" \"${patches}\")\n")

# A framework of the patched files as Debian has them, and one file no patch
# touches.
function(make_framework folder)
    foreach(patch IN LISTS patches)
        tolvane_patch_target("${patch}" target)
        configure_file("${DEBIAN_MODULES}/${target}" "${folder}/${target}" COPYONLY)
    endforeach()
    file(WRITE "${folder}/juce_core/untouched.h" "// as it is\n")
endfunction()

function(apply source copy result_var output_var)
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${source}" "-DCOPY=${copy}" -P "${driver}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${result_var} "${result}" PARENT_SCOPE)
    set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

# As Debian ships it.
make_framework("${WORK}/debian")
apply("${WORK}/debian" "${WORK}/copy" result output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the patches do not apply to Debian's framework:\n${output}")
endif()
foreach(patch IN LISTS patches)
    tolvane_patch_target("${patch}" target)
    file(READ "${WORK}/debian/${target}" before)
    file(READ "${WORK}/copy/${target}" after)
    if(before STREQUAL after)
        message(FATAL_ERROR "${patch} left ${target} as Debian has it")
    endif()
    file(TIMESTAMP "${WORK}/copy/${target}" stamp "%s.%f")
    list(APPEND stamps "${stamp}")
endforeach()
file(READ "${WORK}/copy/juce_core/untouched.h" untouched)
if(NOT untouched STREQUAL "// as it is\n")
    message(FATAL_ERROR "a file no patch touches was not copied as it is")
endif()
file(TIMESTAMP "${WORK}/copy/juce_core/untouched.h" stamp "%s.%f")
list(APPEND stamps "${stamp}")

# Again, a second later: nothing rewritten.
execute_process(COMMAND "${CMAKE_COMMAND}" -E sleep 1.1)
apply("${WORK}/debian" "${WORK}/copy" result output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the second configuring failed:\n${output}")
endif()
set(again "")
foreach(patch IN LISTS patches)
    tolvane_patch_target("${patch}" target)
    file(TIMESTAMP "${WORK}/copy/${target}" stamp "%s.%f")
    list(APPEND again "${stamp}")
endforeach()
file(TIMESTAMP "${WORK}/copy/juce_core/untouched.h" stamp "%s.%f")
list(APPEND again "${stamp}")
if(NOT again STREQUAL stamps)
    message(FATAL_ERROR "configuring again rewrote the copy (time stamps ${stamps}, then ${again})")
endif()

# Each patch's first removed line, changed otherwise; then each patch's change
# already made.
foreach(patch IN LISTS patches)
    tolvane_patch_target("${patch}" target)
    get_filename_component(patch_name "${patch}" NAME)
    file(READ "${patch}" text)
    string(REGEX MATCH "\n-[^-][^\r\n]*" line "${text}")
    string(SUBSTRING "${line}" 2 -1 line)

    foreach(kind IN ITEMS changed done)
        set(framework "${WORK}/${kind}-${patch_name}")
        make_framework("${framework}")
        if(kind STREQUAL changed)
            # Byte for byte, the line endings kept (CMake's file(READ) drops
            # the CRs the framework's files end their lines with).
            execute_process(COMMAND perl -i -pe "BEGIN { \$line = shift @ARGV } \$n += s{\\Q\$line\\E}{\$line // moved on}; END { exit (\$n != 1) }"
                                    "${line}" "${framework}/${target}"
                            RESULT_VARIABLE edited)
            if(NOT edited EQUAL 0)
                message(FATAL_ERROR "the line '${line}' of ${patch_name} is not once in ${target}")
            endif()
        else()
            execute_process(COMMAND patch --batch --quiet -p1 -d "${framework}" -i "${patch}" RESULT_VARIABLE done)
            if(NOT done EQUAL 0)
                message(FATAL_ERROR "could not apply ${patch_name} to make the fixture")
            endif()
        endif()
        apply("${framework}" "${WORK}/copy-${kind}-${patch_name}" result output)
        if(result EQUAL 0)
            message(FATAL_ERROR "${kind} ${target}: configuring went on, patch ${patch_name} not applied")
        endif()
        string(FIND "${output}" "${patch_name}" names_patch)
        string(FIND "${output}" "${target}" names_file)
        if(names_patch EQUAL -1 OR names_file EQUAL -1)
            message(FATAL_ERROR "${kind} ${target}: the message does not name both the patch and the file:\n${output}")
        endif()
        message(STATUS "${kind} ${target}: stopped, naming ${patch_name}")
    endforeach()
endforeach()
