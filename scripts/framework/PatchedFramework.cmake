# Debian's JUCE with the project's own patches (scripts/framework/patches/):
# a copy of the framework's modules in the build tree, the patches applied to
# it, and a copy of Debian's CMake package that adds the modules from there.
# tolvane_use_patched_framework(), called before find_package(JUCE), points
# JUCE_DIR at the copy, so every build of the project (Linux, sanitizers,
# fuzzing, Windows) compiles the patched modules.
#
# Re-configuring is cheap and leaves the build alone: a file of the copy is
# written only when its content would change, so its time stamp, and every
# object and compiler-cache entry made from it, stay as they are. The copy
# keeps one path per build folder, inside the checkout, which the compiler
# cache hashes relative to the checkout (CCACHE_BASEDIR).

# Writes `content` to `path` unless the file already holds exactly that.
function(tolvane_write_if_different path content)
    if(EXISTS "${path}")
        file(READ "${path}" current)
        if(current STREQUAL content)
            return()
        endif()
    endif()
    file(WRITE "${path}" "${content}")
endfunction()

# The file a patch changes, from its "+++ b/<path>" line. One file a patch, so
# that a failure names the one file that moved.
function(tolvane_patch_target patch out)
    file(STRINGS "${patch}" targets REGEX "^\\+\\+\\+ ")
    list(LENGTH targets count)
    if(NOT count EQUAL 1)
        message(FATAL_ERROR "Framework patch ${patch}: it must change exactly one file (it names ${count}).")
    endif()
    string(REGEX REPLACE "^\\+\\+\\+ b/([^\t\r]+).*$" "\\1" target "${targets}")
    set(${out} "${target}" PARENT_SCOPE)
endfunction()

# Makes `copy` a copy of the modules in `source` with every patch applied.
# Stops, naming the patch and the file, when a patch does not apply as it
# stands: Debian's framework has changed under it, and the patch needs looking
# at again (it may be mended upstream, or need new context).
function(tolvane_patch_framework_modules source copy patches)
    find_program(TOLVANE_PATCH_PROGRAM patch)
    if(NOT TOLVANE_PATCH_PROGRAM)
        message(FATAL_ERROR "The framework's patches need GNU patch (Debian package 'patch').")
    endif()

    set(staging "${copy}.patching")
    file(REMOVE_RECURSE "${staging}")
    set(patched "")
    foreach(patch IN LISTS patches)
        tolvane_patch_target("${patch}" target)
        if(NOT EXISTS "${source}/${target}")
            message(FATAL_ERROR "Framework patch ${patch}: the framework has no ${source}/${target} any more.")
        endif()
        if(NOT target IN_LIST patched)
            get_filename_component(folder "${staging}/${target}" DIRECTORY)
            file(MAKE_DIRECTORY "${folder}")
            file(COPY_FILE "${source}/${target}" "${staging}/${target}")
            list(APPEND patched "${target}")
        endif()
        # No fuzz and no reversed patches: the context must be exactly the one
        # the patch was made against, and a change the framework has made by
        # itself is a change to look at, not to skip.
        execute_process(
            COMMAND "${TOLVANE_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch
                    --reject-file=- -p1 -d "${staging}" -i "${patch}"
            RESULT_VARIABLE result
            OUTPUT_VARIABLE output
            ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "Framework patch ${patch} does not apply to ${source}/${target}: "
                                "Debian's framework has changed under it.\n${output}")
        endif()
    endforeach()

    # Every other file as it is, then the patched ones; files the framework no
    # longer has go from the copy.
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${source}" "${source}/*")
    file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE "${copy}" "${copy}/*")
    foreach(file IN LISTS files)
        if(file IN_LIST patched)
            set(from "${staging}/${file}")
        else()
            set(from "${source}/${file}")
        endif()
        get_filename_component(folder "${copy}/${file}" DIRECTORY)
        if(NOT IS_DIRECTORY "${folder}")
            file(MAKE_DIRECTORY "${folder}")
        endif()
        file(COPY_FILE "${from}" "${copy}/${file}" ONLY_IF_DIFFERENT)
    endforeach()
    list(REMOVE_ITEM present ${files})
    foreach(file IN LISTS present)
        file(REMOVE "${copy}/${file}")
    endforeach()
    file(REMOVE_RECURSE "${staging}")
endfunction()

set(TOLVANE_FRAMEWORK_PATCHES_DIR "${CMAKE_CURRENT_LIST_DIR}/patches")

# Debian's CMake package: given as JUCE_DIR (the Windows build does), else
# where Debian installs it. Sets JUCE_DIR to the patched copy.
function(tolvane_use_patched_framework)
    set(patched_package "${CMAKE_BINARY_DIR}/framework/cmake")
    set(patched_modules "${CMAKE_BINARY_DIR}/framework/modules")
    set(doc "Debian's JUCE CMake package, which the build patches a copy of")
    if(DEFINED JUCE_DIR AND NOT JUCE_DIR STREQUAL patched_package)
        set(TOLVANE_DEBIAN_JUCE_DIR "${JUCE_DIR}" CACHE PATH "${doc}" FORCE)
    endif()
    if(NOT TOLVANE_DEBIAN_JUCE_DIR)
        file(GLOB candidates "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-*/JUCEConfig.cmake"
                             "/usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake" "/usr/lib/cmake/JUCE-*/JUCEConfig.cmake")
        if(NOT candidates)
            message(FATAL_ERROR "Debian's JUCE is not installed (package juce-modules-source): bash scripts/setup.sh")
        endif()
        list(GET candidates 0 found)
        get_filename_component(found "${found}" DIRECTORY)
        set(TOLVANE_DEBIAN_JUCE_DIR "${found}" CACHE PATH "${doc}" FORCE)
    endif()

    set(debian_config "${TOLVANE_DEBIAN_JUCE_DIR}/JUCEConfig.cmake")
    if(NOT EXISTS "${debian_config}")
        message(FATAL_ERROR "No JUCEConfig.cmake in ${TOLVANE_DEBIAN_JUCE_DIR}")
    endif()
    file(READ "${debian_config}" config)
    string(REGEX MATCH "set\\(JUCE_MODULES_DIR \"([^\"]+)\"" found "${config}")
    set(debian_modules "${CMAKE_MATCH_1}")
    if(NOT found OR NOT IS_DIRECTORY "${debian_modules}")
        message(FATAL_ERROR "${debian_config} no longer sets JUCE_MODULES_DIR to a folder as the build expects: "
                            "scripts/framework/PatchedFramework.cmake needs looking at again.")
    endif()

    file(GLOB patches "${TOLVANE_FRAMEWORK_PATCHES_DIR}/*.patch")
    list(SORT patches)
    tolvane_patch_framework_modules("${debian_modules}" "${patched_modules}" "${patches}")
    set(TOLVANE_DEBIAN_JUCE_MODULES "${debian_modules}" CACHE INTERNAL "Debian's JUCE modules, as shipped")

    # Debian's package, reading the modules from the copy. Its other files
    # stay where Debian has them: the copy names them by their full paths.
    string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${TOLVANE_DEBIAN_JUCE_DIR}" config "${config}")
    string(REPLACE "${debian_modules}" "${patched_modules}" config "${config}")
    string(FIND "${config}" "juce_add_module(\"${patched_modules}/" added)
    if(added EQUAL -1)
        message(FATAL_ERROR "${debian_config} no longer adds its modules by their full paths: "
                            "scripts/framework/PatchedFramework.cmake needs looking at again.")
    endif()
    file(MAKE_DIRECTORY "${patched_package}")
    tolvane_write_if_different("${patched_package}/JUCEConfig.cmake" "${config}")
    file(COPY_FILE "${TOLVANE_DEBIAN_JUCE_DIR}/JUCEConfigVersion.cmake"
         "${patched_package}/JUCEConfigVersion.cmake" ONLY_IF_DIFFERENT)
    set(JUCE_DIR "${patched_package}" CACHE PATH "The project's patched copy of Debian's JUCE" FORCE)

    # Configure again when a patch changes or Debian's package is installed
    # anew (dpkg keeps the framework's own time stamps, which may be older
    # than the build; it rewrites the package's file list on every install).
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches} "${debian_config}")
    if(EXISTS "/var/lib/dpkg/info/juce-modules-source.list")
        set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                     "/var/lib/dpkg/info/juce-modules-source.list")
    endif()
endfunction()
