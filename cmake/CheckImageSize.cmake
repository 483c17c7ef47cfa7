# Fails when FILE is not exactly SIZE bytes (a program that outgrew its image).
if(NOT SIZE)
  return()
endif()
file(SIZE "${FILE}" have)
if(NOT have EQUAL SIZE)
  file(REMOVE "${FILE}")
  message(FATAL_ERROR "${FILE} is ${have} bytes, its image must be exactly ${SIZE}")
endif()
