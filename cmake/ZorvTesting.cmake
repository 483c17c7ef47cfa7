# GoogleTest for both toolchains, built from Debian's sources.
if(ZORV_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  include(GoogleTest)
endif()

# zorv_add_test(name SOURCES ... [LIBS ...] [TIMEOUT seconds] [CASE_TIMEOUT seconds])
# One GoogleTest program. Natively every test case becomes its own CTest
# test; under Wine, and in the sanitizer build, the whole program is one
# CTest test, so that Wine or the sanitizers' start-up is paid once per
# program instead of once per case. The sanitizer build leaves out the cases
# that ZORV_SANITIZE_SKIP names (a GoogleTest filter).
# TIMEOUT bounds the whole program (under Wine and in the sanitizer build;
# default 60 s), CASE_TIMEOUT each case of the native build (default 60 s):
# a test that hangs fails there instead of holding the run. A program whose
# whole run takes longer than a few seconds under the sanitizers or Wine
# names a limit of its own, several times what it takes.
function(zorv_add_test name)
  cmake_parse_arguments(A "" "TIMEOUT;CASE_TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 60)
  endif()
  if(NOT A_CASE_TIMEOUT)
    set(A_CASE_TIMEOUT 60)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} zorv_test_support GTest::gmock GTest::gtest_main zorv::options)
  add_dependencies(${name} zorv_images)
  if(WIN32 AND "zorv_app" IN_LIST A_LIBS)
    zorv_app_precompiled(${name})
  endif()
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS windows)
  elseif(ZORV_SANITIZE)
    set(_filter)
    if(ZORV_SANITIZE_SKIP)
      set(_filter "--gtest_filter=-${ZORV_SANITIZE_SKIP}")
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no ${_filter})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS native)
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT ${A_CASE_TIMEOUT} LABELS native)
  endif()
endfunction()

# The path of a build or shared file as a test program sees it: Wine maps
# the Linux root to drive Z:.
function(zorv_target_path out path)
  if(WIN32)
    set(${out} "Z:${path}" PARENT_SCOPE)
  else()
    set(${out} "${path}" PARENT_SCOPE)
  endif()
endfunction()

# zorv_test_folder(name DIRS dir... [LIBS ...] [TIMEOUT s] [CASE_TIMEOUT s]):
# one test program of every .cpp in the folders, when there is one.
function(zorv_test_folder name)
  cmake_parse_arguments(A "" "TIMEOUT;CASE_TIMEOUT" "DIRS;LIBS" ${ARGN})
  zorv_sources(srcs ${A_DIRS})
  if(srcs)
    zorv_add_test(${name} SOURCES ${srcs} LIBS ${A_LIBS} TIMEOUT ${A_TIMEOUT} CASE_TIMEOUT ${A_CASE_TIMEOUT})
  endif()
endfunction()

# zorv_display_lock(test): a Windows test program that shows windows on the
# test display takes turns with the end-to-end tests, whose real keys and
# clicks go to whatever window is under the pointer. Test programs without
# windows run beside them.
function(zorv_display_lock name)
  if(TEST ${name})
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK zorv_display)
  endif()
endfunction()

# zorv_media_check(program filter): runs the cases of a Windows test program
# that match the filter with a folder for media files, then checks those
# files natively with ffprobe, ffmpeg and pngcheck.
function(zorv_media_check program filter)
  if(NOT TARGET ${program})
    return()
  endif()
  add_test(NAME ${program}_media
    COMMAND bash "${CMAKE_SOURCE_DIR}/tests/support/check_media_files.sh"
      "$<TARGET_FILE:${program}>" "${filter}" "${CMAKE_CURRENT_BINARY_DIR}/${program}_media")
  set_tests_properties(${program}_media PROPERTIES TIMEOUT 120 LABELS windows)
endfunction()
