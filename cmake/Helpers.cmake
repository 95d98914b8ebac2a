# One static library per source folder: every .cpp in the folder is part of it.
function(wendlow_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  if(NOT sources)
    set(sources "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/source")
  if(WENDLOW_TESTS)
    target_compile_definitions(${name} PUBLIC WENDLOW_TEST_SEAMS=1)
  endif()
endfunction()

# The release program (MinSizeRel) is built for size: most of its code runs
# seldom (at start, on a pull, for the page and the dialogs), and every page
# of it that once ran stays resident. The files named here run on every scan
# and are built for speed there. Call it in the folder that builds them.
function(wendlow_speed_sources)
  set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS "$<$<CONFIG:MinSizeRel>:-O2>")
endfunction()

# One test program per test folder: every .cpp in it, linked with GoogleTest.
# Each program is one CTest entry; under the Windows build it runs through wine.
function(wendlow_test_program name folder)
  file(GLOB sources CONFIGURE_DEPENDS "${folder}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} wendlow_test_support GTest::gtest GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600
    ENVIRONMENT "WENDLOW_SOURCE_DIR=${PROJECT_SOURCE_DIR};WENDLOW_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()

# Carries a file of resources/ inside a library: wendlow_embed(target file symbol)
# adds a generated source holding its bytes (see Embed.cmake).
function(wendlow_embed target file symbol)
  set(input "${PROJECT_SOURCE_DIR}/resources/${file}")
  set(output "${CMAKE_BINARY_DIR}/generated/resources/${symbol}.cpp")
  add_custom_command(OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P "${PROJECT_SOURCE_DIR}/cmake/Embed.cmake"
    DEPENDS "${input}" "${PROJECT_SOURCE_DIR}/cmake/Embed.cmake"
    COMMENT "Embedding resources/${file}")
  target_sources(${target} PRIVATE "${output}")
endfunction()
