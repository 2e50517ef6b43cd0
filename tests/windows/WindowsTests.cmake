# The engine's unit and processor suites, built for Windows and run through
# Wine (CMAKE_CROSSCOMPILING_EMULATOR, set by scripts/package-windows.sh).
# The host, window and renderer layers of the Windows build are checked by
# scripts/test-windows.sh against the Linux build, through the bundle.

# Debian ships googletest's sources with libgtest-dev; built here with the
# cross compiler (no MinGW package of it exists).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

add_library(tolvane_test_main STATIC common/TestMain.cpp common/Signals.cpp common/FileSizeLimitWindows.cpp)
target_include_directories(tolvane_test_main PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tolvane_test_main PUBLIC GTest::gtest)
tolvane_use_shared_code(tolvane_test_main)

file(GLOB UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/unit/*.cpp)
file(GLOB PROCESSOR_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/plugin/*.cpp)
# Left out on Windows, each for a reason of its system:
#  - AllocationCounter.cpp and the suites built on it (RealtimeSafetyTest,
#    AutoSetupRealtimeTest, TortureTest) replace glibc's allocator and pthread's locks by their
#    internal names (__libc_malloc...), which MinGW's runtime does not have;
#    the audio thread's safety is checked by the Linux build.
#  - SlotPosixTest opens a named pipe and a character device, POSIX files
#    Windows has no counterpart of.
#  - StateFixturesTest: the releases' states name their samples by POSIX
#    paths (under /tmp), and its fixture library is built for Linux.
list(FILTER PROCESSOR_TESTS EXCLUDE REGEX "/(AllocationCounter|RealtimeSafetyTest|AutoSetupRealtimeTest|TortureTest|SlotPosixTest|StateFixturesTest)\\.cpp$")

# Single tests left out on Windows: a file-size limit of the process stands
# in for a full disk, and Windows has no such limit.
set(TOLVANE_WINDOWS_EXCLUDED_TESTS
    MidiExport.AFileCutShortByAFullDiskIsRemovedAndReported
    SampleSet.AFileCutShortByAFullDiskIsNeitherCountedNorLoaded)
list(JOIN TOLVANE_WINDOWS_EXCLUDED_TESTS ":" excluded)

function(tolvane_add_windows_suite name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE tolvane_test_main GTest::gtest)
    tolvane_use_shared_code(${name})
    add_test(NAME ${name} COMMAND ${name} "--gtest_filter=-${excluded}")
endfunction()

tolvane_add_windows_suite(tolvane_unit_tests ${UNIT_TESTS})
# Wine shows the Linux file system as drive Z:.
target_compile_definitions(tolvane_unit_tests PRIVATE TOLVANE_UNIT_FIXTURES="Z:${CMAKE_CURRENT_SOURCE_DIR}/unit/fixtures")
target_link_libraries(tolvane_unit_tests PRIVATE tolvane_presets)
tolvane_add_windows_suite(tolvane_processor_tests ${PROCESSOR_TESTS})
target_link_libraries(tolvane_processor_tests PRIVATE tolvane_host tolvane_presets tolvane_demo_track)
# The starter kit is written at build time by the generator, itself a Windows
# program here, run through the emulator like the suites.
add_dependencies(tolvane_processor_tests tolvane_factory_presets)
target_compile_definitions(tolvane_processor_tests PRIVATE TOLVANE_KIT_DIR="Z:${TOLVANE_KIT_DIR}")

# The Windows bundle through VST3 hosting: its identity, state, processing
# and window as on Linux (the same suites' files, LV2 cases left out by the
# build), and the window opened and closed many times under Windows' window
# manager. Left out: the recorded render digests, whose test signals come from
# the C runtime's sin and exp, which round differently on Windows (the checks
# compare renders of the same files with Linux instead), and the live window
# test, which sets the user's home folder the POSIX way.
tolvane_add_windows_suite(tolvane_windows_host_tests
    host/HostIdentityTest.cpp
    host/HostStateTest.cpp
    host/HostBundleFilesTest.cpp
    host/HostEditorTest.cpp
    host/HostProcessingTest.cpp
    host/HostMixTest.cpp
    host/HostBypassTest.cpp
    host/HostDetectionMixTest.cpp
    host/HostLearnTest.cpp
    host/HostTortureTest.cpp
    windows/WindowsWindowTest.cpp)
target_link_libraries(tolvane_windows_host_tests PRIVATE tolvane_host tolvane_demo_track)
add_dependencies(tolvane_windows_host_tests TolvaneTrigger_VST3)
target_compile_definitions(tolvane_windows_host_tests PRIVATE TOLVANE_BUILT_VST3="Z:${TOLVANE_VST3_BUNDLE}"
                                                            TOLVANE_TEST_SOURCE_DIR="Z:${CMAKE_CURRENT_SOURCE_DIR}")

# A state restored into the Windows bundle and given back, for the checks'
# states carried between the systems.
add_executable(tolvane-state-trip common/StateTrip.cpp)
target_link_libraries(tolvane-state-trip PRIVATE tolvane_host)
tolvane_use_shared_code(tolvane-state-trip)
