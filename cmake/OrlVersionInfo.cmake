# The version information of the system's programs (what a Windows version resource holds).
#
# orl_embed_version(<target> [PRODUCT_NAME <name>] [DESCRIPTION <text>]) writes the project's
# version as a block of text lines into the program's ELF section ".orl_version", where
# GetFileVersionText and GetProductNameLower find it (platform/VersionResource.h describes the
# block). The file version has four parts, as on Windows: major.minor.patch.tweak.

function(orl_version_text out)
  set(tweak "${PROJECT_VERSION_TWEAK}")
  if(tweak STREQUAL "")
    set(tweak 0)
  endif()
  set(${out} "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${tweak}" PARENT_SCOPE)
endfunction()

function(orl_embed_version target)
  cmake_parse_arguments(ARG "" "PRODUCT_NAME;DESCRIPTION" "" ${ARGN})
  if(NOT ARG_PRODUCT_NAME)
    set(ARG_PRODUCT_NAME "Korvane Installer")
  endif()
  if(NOT ARG_DESCRIPTION)
    set(ARG_DESCRIPTION "${ARG_PRODUCT_NAME}")
  endif()
  orl_version_text(file_version)
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(lines
    "ORL-VERSIONINFO"
    "Translation=040904E4"
    "CompanyName=Korvane"
    "FileDescription=${ARG_DESCRIPTION}"
    "FileVersion=${file_version}"
    "OriginalFilename=${output_name}"
    "ProductName=${ARG_PRODUCT_NAME}"
    "ProductVersion=${PROJECT_VERSION}"
    "END-ORL-VERSIONINFO")
  set(literal "")
  foreach(line IN LISTS lines)
    string(REPLACE "\\" "\\\\" line "${line}")
    string(REPLACE "\"" "\\\"" line "${line}")
    string(APPEND literal "\n    \"${line}\\n\"")
  endforeach()
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.cpp")
  file(CONFIGURE OUTPUT "${source}" @ONLY CONTENT
"// Written by the build (cmake/OrlVersionInfo.cmake): the version information of this program.
__attribute__((section(\".orl_version\"), used)) static const char orlVersionResource[] =@literal@;
")
  target_sources(${target} PRIVATE "${source}")
endfunction()
