# TinyXML and Dear ImGui as the targets Verimast::TinyXML and Verimast::ImGui:
# through pkg-config where it is installed (Debian), else by their headers and
# libraries wherever CMake finds them (an MSVC build: -DCMAKE_PREFIX_PATH=DIR
# with DIR/include and DIR/lib, as a package manager or the Windows build's
# prefix of Debian's sources lays them out).
# -DVERIMAST_NO_PKG_CONFIG=ON takes the second way even where pkg-config is.
include_guard(GLOBAL)
find_package(PkgConfig QUIET)

# verimast_find_dependency(TARGET PC_MODULE HEADER LIBRARY_NAMES SUFFIX [DEFINITIONS...])
function(verimast_find_dependency target module header libraries suffix)
  if(TARGET ${target})
    return()
  endif()
  string(MAKE_C_IDENTIFIER "${module}" id)
  string(TOUPPER "${id}" id)
  if(PKG_CONFIG_FOUND AND NOT VERIMAST_NO_PKG_CONFIG)
    pkg_check_modules(VERIMAST_PC_${id} QUIET IMPORTED_TARGET GLOBAL ${module})
  endif()
  if(TARGET PkgConfig::VERIMAST_PC_${id})
    add_library(${target} ALIAS PkgConfig::VERIMAST_PC_${id})
    return()
  endif()
  find_path(VERIMAST_${id}_INCLUDE_DIR ${header} PATH_SUFFIXES ${suffix})
  find_library(VERIMAST_${id}_LIBRARY NAMES ${libraries})
  if(NOT VERIMAST_${id}_INCLUDE_DIR OR NOT VERIMAST_${id}_LIBRARY)
    message(FATAL_ERROR "${module} not found (${header} and a library named ${libraries}): on Debian install "
                        "its -dev package (scripts/setup.sh); elsewhere pass -DCMAKE_PREFIX_PATH=DIR with "
                        "DIR/include and DIR/lib holding them")
  endif()
  add_library(${target} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${VERIMAST_${id}_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${VERIMAST_${id}_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS "${ARGN}")
endfunction()

# Debian's TinyXML is built with its STL interface only; another build must be too.
verimast_find_dependency(Verimast::TinyXML tinyxml tinyxml.h "tinyxml;tinyxmlSTL" tinyxml TIXML_USE_STL)
verimast_find_dependency(Verimast::ImGui imgui imgui.h "imgui" imgui)
if(NOT TARGET PkgConfig::VERIMAST_PC_IMGUI)
  # A static Dear ImGui built as Debian builds it takes stb's font code from libstb.
  find_library(VERIMAST_STB_LIBRARY stb)
  if(VERIMAST_STB_LIBRARY)
    set_property(TARGET Verimast::ImGui APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${VERIMAST_STB_LIBRARY})
  endif()
endif()
