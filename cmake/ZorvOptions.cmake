# Compiler settings shared by every Zorv target.

add_library(zorv_options INTERFACE)
add_library(zorv::options ALIAS zorv_options)

target_compile_options(zorv_options INTERFACE
  -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
if(ZORV_WERROR)
  target_compile_options(zorv_options INTERFACE -Werror)
endif()

if(ZORV_SANITIZE)
  target_compile_options(zorv_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(zorv_options INTERFACE -fsanitize=address,undefined)
endif()

if(WIN32)
  # Windows 10 and later APIs; Unicode everywhere.
  target_compile_definitions(zorv_options INTERFACE
    _WIN32_WINNT=0x0A00 WINVER=0x0A00 NTDDI_VERSION=0x0A000000 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  target_link_options(zorv_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()

# Collects the C++ sources of one or more folders (not of their subfolders).
function(zorv_sources out)
  set(_found)
  foreach(dir IN LISTS ARGN)
    file(GLOB _here CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND _found ${_here})
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# zorv_library(name DIRS dir... [LIBS ...]): a static library of the C++
# sources in the folders; an interface library while they hold headers only.
function(zorv_library name)
  cmake_parse_arguments(A "" "" "DIRS;LIBS" ${ARGN})
  zorv_sources(srcs ${A_DIRS})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${A_LIBS} zorv::options)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${A_LIBS} zorv::options)
  endif()
endfunction()
