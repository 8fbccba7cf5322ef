# The build's version for a site folder, and its service worker:
#
#     cmake -DSITE=FOLDER -DWORKER=page/sw.js.in -P stamp-site.cmake
#
# writes FOLDER/build-info.js (window.meadowBuild.version) and FOLDER/sw.js, the worker template
# with the version and every file of the site (but sw.js) with its SHA-256. The version is a short
# hash of all the site's files and the template, so any change to what is served is a new version
# and a new worker, and the same files give the same version on any machine.
if(NOT IS_DIRECTORY "${SITE}" OR NOT EXISTS "${WORKER}")
    message(FATAL_ERROR "usage: cmake -DSITE=FOLDER -DWORKER=sw.js.in -P stamp-site.cmake")
endif()

# What this script writes is left out of what it hashes: stamping twice gives the same version.
file(GLOB_RECURSE served RELATIVE "${SITE}" "${SITE}/*")
list(REMOVE_ITEM served build-info.js sw.js)
list(SORT served)
file(SHA256 "${WORKER}" worker_hash)
set(listing "sw.js.in ${worker_hash}\n")
foreach(name IN LISTS served)
    file(SHA256 "${SITE}/${name}" hash)
    string(APPEND listing "${name} ${hash}\n")
endforeach()
string(SHA256 version "${listing}")
string(SUBSTRING "${version}" 0 12 version)

set(info "${SITE}/build-info.js")
file(WRITE "${info}" "window.meadowBuild = { version: \"${version}\" };\n")
# build-info.js is one of the files the worker keeps, with the others.
list(APPEND served build-info.js)
list(SORT served)
set(files "")
foreach(name IN LISTS served)
    file(SHA256 "${SITE}/${name}" hash)
    string(APPEND files "  [\"${name}\", \"${hash}\"],\n")
endforeach()
set(MEADOW_VERSION "${version}")
set(MEADOW_FILES "[\n${files}]")
configure_file("${WORKER}" "${SITE}/sw.js" @ONLY)
