# The controls page against what the plug-in's code says today.
execute_process(COMMAND ${TOOL} OUTPUT_VARIABLE generated RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} failed: ${status}")
endif()
file(READ ${PAGE} committed)
if(NOT generated STREQUAL committed)
    file(WRITE ${WORK}/controls.md "${generated}")
    message(FATAL_ERROR "docs/controls.md no longer says what the code does; the page as the code has it is in "
                        "${WORK}/controls.md (write it with: ${TOOL} > docs/controls.md)")
endif()
if(generated MATCHES "undocumented control")
    message(FATAL_ERROR "a control of the window is missing from the controls page (tools/docs/ControlsPage.cpp)")
endif()
