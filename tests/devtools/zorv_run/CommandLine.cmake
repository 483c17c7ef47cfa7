# zorv_run as a new user meets it: usage errors that say what is wrong,
# --help on standard output, load errors with the path and the reason, a
# missing BIOS set listed member by member, output paths checked before the
# first frame, a --png frame that is never reached, a fault with its name,
# the WAV file streamed and finished, and Ctrl-C. Each case checks the exit
# status and what standard output and standard error say.
#
#   cmake -DRUNNER=zorv_run -DIMAGES=images-folder -DWORK=scratch-folder -P CommandLine.cmake

set(bios "${IMAGES}/bios")
set(cart "${IMAGES}/busy_cart.bin")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/empty")
set(failures 0)

# Counts a failed case in the caller's `failures`, with what went wrong.
macro(record_failure text)
  message("FAIL ${text}")
  math(EXPR failures "${failures} + 1")
endmacro()

# check(NAME status [STDOUT regex] [STDERR regex] ARGS ... | SHELL script): a
# regex of "" must match an empty stream. A SHELL script separates its
# commands by line feeds (a semicolon would split the CMake list).
function(check name status)
  cmake_parse_arguments(A "" "STDOUT;STDERR;SHELL" "ARGS" ${ARGN})
  if(A_SHELL)
    execute_process(COMMAND sh -c "${A_SHELL}" RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err)
  else()
    execute_process(COMMAND "${RUNNER}" ${A_ARGS} RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  set(wrong "")
  if(NOT got STREQUAL "${status}")
    string(APPEND wrong " status ${got} (want ${status})")
  endif()
  foreach(stream IN ITEMS STDOUT STDERR)
    if(stream STREQUAL "STDOUT")
      set(text "${out}")
    else()
      set(text "${err}")
    endif()
    if(DEFINED A_${stream})
      if(A_${stream} STREQUAL "")
        if(NOT text STREQUAL "")
          string(APPEND wrong " ${stream} not empty")
        endif()
      elseif(NOT text MATCHES "${A_${stream}}")
        string(APPEND wrong " ${stream} does not match '${A_${stream}}'")
      endif()
    endif()
  endforeach()
  if(wrong)
    record_failure("${name}:${wrong}\n--- stdout:\n${out}--- stderr:\n${err}")
    set(failures ${failures} PARENT_SCOPE)
  else()
    message("ok   ${name}")
  endif()
  set(last_stdout "${out}" PARENT_SCOPE)
endfunction()

check("--help" 0 STDOUT "^usage: zorv_run .*Exit status: 0 done" STDERR "" ARGS --help)
check("unknown option" 1 STDOUT "" STDERR "zorv_run: unknown option --frame \\(zorv_run --help"
      ARGS --bios "${bios}" --frame 3 "${cart}")
check("one loose image missing" 1 STDERR "missing --sound2"
      ARGS --bios-68k a --sound1 b --umc6650 c "${cart}")
check("no cartridge" 1 STDERR "no cartridge given" ARGS --bios "${bios}")
check("frames not a number" 1 STDERR "--frames takes a whole number, not 'ten'" ARGS --bios "${bios}" --frames ten "${cart}")
check("option without its value" 1 STDERR "--wav needs a value" ARGS --bios "${bios}" "${cart}" --wav)
check("empty BIOS folder" 2 STDOUT ""
      STDERR "no BIOS set in [^\n]*/empty: missing internal_68k.bin \\(or supracan.zip\\), internal_6502_1.bin \\(or supracan.zip\\), internal_6502_2.bin \\(or supracan.zip\\), umc6650.bin \\(or umc6650.zip\\)"
      ARGS --bios "${WORK}/empty" "${cart}")
file(MAKE_DIRECTORY "${WORK}/table-folder")
file(COPY "${bios}/" DESTINATION "${WORK}/table-folder")
file(REMOVE "${WORK}/table-folder/umc6650.bin")
file(MAKE_DIRECTORY "${WORK}/table-folder/umc6650.bin")
check("BIOS member that is a folder" 2 STDOUT "" STDERR "cannot read [^\n]*table-folder/umc6650.bin: it is a folder"
      ARGS --bios "${WORK}/table-folder" "${cart}")
check("missing cartridge" 2 STDOUT "" STDERR "cannot read cartridge [^\n]*nothing.bin: No such file or directory"
      ARGS --bios "${bios}" "${WORK}/nothing.bin")
check("PNG folder missing" 4 STDOUT "" STDERR "cannot write the PNG file [^\n]*/no/such/x.png of frame 2: folder"
      ARGS --bios "${bios}" "${cart}" --frames 3 --png "2=${WORK}/no/such/x.png")
check("fault with its name" 3 STDOUT "frames 0\n"
      STDERR "Emulation stopped safely.*session_fault=4 \\(68000 bus fault\\)\ncpu_fault=2 \\(bus access\\)"
      ARGS --bios-68k "${IMAGES}/boot_bios.bin" --sound1 "${IMAGES}/bios_sound_idle.bin"
           --sound2 "${IMAGES}/bios_sound_idle.bin" --umc6650 "${IMAGES}/bios_umc6650.bin"
           "${IMAGES}/session_cart_dma_fault.bin")
check("PNG frame never reached" 4 STDOUT "frames 3\n.*speed [0-9.]+x real time\n"
      STDERR "frame 5 was not reached \\(the run ended after 3 frames\\): [^\n]*never.png not written"
      ARGS --bios "${bios}" "${cart}" --frames 3 --png "2=${WORK}/two.png" --png "5=${WORK}/never.png"
           --wav "${WORK}/three.wav")
if(NOT EXISTS "${WORK}/two.png" OR EXISTS "${WORK}/never.png")
  record_failure("PNG files: two.png written, never.png not")
endif()

# The WAV file holds exactly the audio frames reported, after a 44-byte header.
function(check_wav name file)
  string(REGEX MATCH "audio frames ([0-9]+)" _ "${last_stdout}")
  set(frames "${CMAKE_MATCH_1}")
  if(NOT frames OR NOT EXISTS "${file}")
    record_failure("${name}: no audio frames reported, or no file")
    set(failures ${failures} PARENT_SCOPE)
    return()
  endif()
  file(SIZE "${file}" size)
  file(READ "${file}" header LIMIT 44 HEX)
  string(SUBSTRING "${header}" 80 8 field)  # the data size, little-endian
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" field "${field}")
  math(EXPR data "0x${field}")
  math(EXPR bytes "4 * ${frames}")
  math(EXPR want "44 + ${bytes}")
  if(frames EQUAL 0 OR NOT size EQUAL want OR NOT data EQUAL bytes)
    record_failure("${name}: ${size} bytes (data size ${data}) for ${frames} audio frames")
    set(failures ${failures} PARENT_SCOPE)
  else()
    message("ok   ${name}: ${frames} audio frames, ${data} bytes of data")
  endif()
endfunction()
check_wav("WAV of three frames" "${WORK}/three.wav")

# Ctrl-C in the middle of a long run: the figures and a whole WAV file.
check("Ctrl-C" 130 STDOUT "frames [1-9][0-9]*\n.*audio hash"
      STDERR "stopped by Ctrl-C after [1-9][0-9]* frames"
      SHELL "\"${RUNNER}\" --bios \"${bios}\" \"${cart}\" --frames 1000000 --wav \"${WORK}/long.wav\" &\npid=$!\nsleep 2\nkill -INT $pid\nwait $pid")
check_wav("WAV after Ctrl-C" "${WORK}/long.wav")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} zorv_run command-line cases failed")
endif()
