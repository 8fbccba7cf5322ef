# The build's version for a site folder, and its service worker:
#
#     cmake -DSITE=FOLDER -DWORKER=site/sw.js -P stamp-site.cmake
#
# writes FOLDER/build-info.js (the module that exports the build's version) and FOLDER/sw.js, the
# worker with the version and every file of the site (but sw.js) with its SHA-256. The version is
# a short hash of all the site's files and the worker, so any change to what is served is a new
# version and a new worker, and the same files give the same version on any machine.
if(NOT IS_DIRECTORY "${SITE}" OR NOT EXISTS "${WORKER}")
    message(FATAL_ERROR "usage: cmake -DSITE=FOLDER -DWORKER=sw.js -P stamp-site.cmake")
endif()

# What this script writes is left out of what it hashes: stamping twice gives the same version.
file(GLOB_RECURSE served RELATIVE "${SITE}" "${SITE}/*")
list(REMOVE_ITEM served build-info.js sw.js)
list(SORT served)
file(SHA256 "${WORKER}" worker_hash)
set(listing "sw.js ${worker_hash}\n")
foreach(name IN LISTS served)
    file(SHA256 "${SITE}/${name}" hash)
    string(APPEND listing "${name} ${hash}\n")
endforeach()
string(SHA256 version "${listing}")
string(SUBSTRING "${version}" 0 12 version)

file(WRITE "${SITE}/build-info.js" "// The build's version, written by stamp-site.cmake.\nexport const version = \"${version}\";\n")
# build-info.js is one of the files the worker keeps, with the others.
list(APPEND served build-info.js)
list(SORT served)
set(files "")
foreach(name IN LISTS served)
    file(SHA256 "${SITE}/${name}" hash)
    string(APPEND files "  [\"${name}\", \"${hash}\"],\n")
endforeach()
# The worker is plain JavaScript, linted as it is: its version a placeholder in a string, its
# files an empty list that a comment marks.
file(READ "${WORKER}" text)
set(version_marker "\"@MEADOW_VERSION@\"")
set(files_marker "/* @MEADOW_FILES@ */ []")
foreach(marker version_marker files_marker)
    string(FIND "${text}" "${${marker}}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${WORKER} has no ${${marker}}")
    endif()
endforeach()
string(REPLACE "${version_marker}" "\"${version}\"" text "${text}")
string(REPLACE "${files_marker}" "[\n${files}]" text "${text}")
file(WRITE "${SITE}/sw.js" "${text}")
