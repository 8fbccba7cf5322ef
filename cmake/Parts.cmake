# The tests and benchmarks are optional parts: a player building the game has only its own build
# dependencies. Each part's switch is ON (build it, and stop when its libraries are missing), OFF,
# or AUTO (the default: build it when its libraries are found). Parts AUTO leaves out are named
# on one line at the end of the configuration.
foreach(part MEADOW_BUILD_TESTS MEADOW_BUILD_BENCH MEADOW_BUILD_SERVER MEADOW_E2E)
    set_property(CACHE ${part} PROPERTY STRINGS AUTO ON OFF)
endforeach()

# meadow_want(SWITCH): whether SWITCH asks for its part at all, in MEADOW_WANTED, and how to look
# for its libraries, in MEADOW_FIND (REQUIRED for ON, QUIET for AUTO).
macro(meadow_want switch)
    if(NOT ${switch})
        set(MEADOW_WANTED OFF)
        set(MEADOW_FIND QUIET)
    elseif(${switch} STREQUAL AUTO)
        set(MEADOW_WANTED ON)
        set(MEADOW_FIND QUIET)
    else()
        set(MEADOW_WANTED ON)
        set(MEADOW_FIND REQUIRED)
    endif()
endmacro()

# meadow_part(RESULT SWITCH FOUND DESCRIPTION): sets RESULT to whether the part is built. A part
# asked for with ON whose libraries were not found stops the configuration; with AUTO it is
# noted as DESCRIPTION (what it is and what it lacks) for the closing line.
function(meadow_part result switch found description)
    meadow_want(${switch})
    if(NOT MEADOW_WANTED)
        set(${result} OFF PARENT_SCOPE)
    elseif(found)
        set(${result} ON PARENT_SCOPE)
    elseif(MEADOW_FIND STREQUAL QUIET)
        set_property(GLOBAL APPEND PROPERTY MEADOW_LEFT_OUT "${description}")
        set(${result} OFF PARENT_SCOPE)
    else()
        message(FATAL_ERROR "${switch}=${${switch}}, but this is missing: ${description}")
    endif()
endfunction()

# meadow_python_finds(RESULT MODULE...): whether /usr/bin/python3, which the checks run, imports
# every MODULE.
function(meadow_python_finds result)
    list(JOIN ARGN ", " modules)
    execute_process(COMMAND /usr/bin/python3 -c "import ${modules}"
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
        set(${result} ON PARENT_SCOPE)
    else()
        set(${result} OFF PARENT_SCOPE)
    endif()
endfunction()

# The closing line: what AUTO left out, if anything.
function(meadow_report_left_out)
    get_property(left_out GLOBAL PROPERTY MEADOW_LEFT_OUT)
    if(left_out)
        list(JOIN left_out "; " left_out)
        message(STATUS "Not built, for want of what they need: ${left_out}")
    endif()
endfunction()
