# The device image: every file a device holds, laid out in the build tree under its device
# name, so that the programs and libraries find each other through their run paths exactly as
# on a device.
#
# qrv_device_image(MANIFEST_DIR dir ENTRIES target|place[|optional] ...)
#   The entries are the image's one list of files: the target that builds a file and its place
#   in the image (below QRV_IMAGE_DIR, "/" separating names). An optional file is laid down only
#   when its target builds one: on Windows the system is the platform, and the image carries no
#   platform library. The target `device_image` copies them, and the list is generated as C++
#   rows ({"place", WSTR("\\place"), optional}) into MANIFEST_DIR/image_manifest.inc, which
#   `qrvdevice init` lays down.
function(qrv_device_image)
  cmake_parse_arguments(I "" "MANIFEST_DIR" "ENTRIES" ${ARGN})
  set(image_copies)
  set(image_targets)
  set(image_rows "")
  foreach(entry ${I_ENTRIES})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 target)
    list(GET parts 1 place)
    list(LENGTH parts fields)
    string(REPLACE "/" "\\\\" device_place "${place}")
    if(fields GREATER 2)
      string(APPEND image_rows "    {\"${place}\", WSTR(\"\\\\${device_place}\"), true},\n")
    else()
      string(APPEND image_rows "    {\"${place}\", WSTR(\"\\\\${device_place}\")},\n")
    endif()
    if(TARGET ${target})
      get_target_property(kind ${target} TYPE)
    endif()
    if(TARGET ${target} AND kind STREQUAL "STATIC_LIBRARY")
      # A static platform library is linked into each module: nothing to lay down.
    elseif(TARGET ${target})
      list(APPEND image_copies COMMAND ${CMAKE_COMMAND} -E copy_if_different
           $<TARGET_FILE:${target}> ${QRV_IMAGE_DIR}/${place})
      list(APPEND image_targets ${target})
    else()
      message(STATUS "device image: ${place} is left out (no target ${target} yet)")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${I_MANIFEST_DIR}/image_manifest.inc
       CONTENT "// The device image's files (generated from the list in tools/qrvdevice/CMakeLists.txt).\n${image_rows}"
       @ONLY)
  add_custom_target(device_image ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QRV_IMAGE_DIR}/Windows
    ${image_copies}
    COMMENT "Laying out the device image in ${QRV_IMAGE_DIR}"
    VERBATIM)
  if(image_targets)
    add_dependencies(device_image ${image_targets})
  endif()
endfunction()
