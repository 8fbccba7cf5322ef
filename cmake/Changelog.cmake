# The version has one home, the top entry of debian/changelog: "meadow (VERSION) ...", with the
# release date in its trailer line. Read once, before project(), which takes the numeric part.
#   MEADOW_VERSION          the package's version as written, shown by the launcher and the metainfo
#   MEADOW_PROJECT_VERSION  its leading dotted numbers, as project(VERSION) wants them
#   MEADOW_RELEASE_DATE     the trailer's date as YYYY-MM-DD
set(changelog ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^meadow \\(([^)]+)\\)")
    message(FATAL_ERROR "debian/changelog does not start with \"meadow (VERSION)\": "
        "${changelog_top}")
endif()
set(MEADOW_VERSION ${CMAKE_MATCH_1})
# An epoch ("1:") and a Debian revision or pre-release ("-2", "~rc1") are not project() numbers.
if(NOT MEADOW_VERSION MATCHES "^([0-9]+:)?([0-9]+(\\.[0-9]+)*)")
    message(FATAL_ERROR "debian/changelog's version does not start with a number: "
        "${MEADOW_VERSION}")
endif()
set(MEADOW_PROJECT_VERSION ${CMAKE_MATCH_2})

file(STRINGS ${changelog} changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT changelog_trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "no release date in debian/changelog's trailer: ${changelog_trailer}")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
if(month EQUAL -1)
    message(FATAL_ERROR "no month in debian/changelog's trailer: ${changelog_trailer}")
endif()
math(EXPR month "${month} + 1")
if(month LESS 10)
    set(month 0${month})
endif()
if(day LESS 10)
    set(day 0${day})
endif()
set(MEADOW_RELEASE_DATE ${year}-${month}-${day})
unset(changelog)
unset(months)
unset(changelog_top)
unset(changelog_trailer)
