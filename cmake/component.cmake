# halvgard_component(<name> DIRS <dir>... [DEPS <target>...] [TEST_DEPS <target>...]
#                    [TSAN])
#
# One library per component: every *.cpp in the listed folders (relative to the
# component's folder, "." for the folder itself) except *_test.cpp. The tests
# beside the sources form one GoogleTest program, <name>_test, run by ctest.
# TSAN: the tests start threads, so the ThreadSanitizer check runs them too
# (halvgard_tsan_program).
function(halvgard_component name)
  cmake_parse_arguments(ARG "TSAN" "" "DIRS;DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  set(sources)
  set(tests)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    foreach(f IN LISTS found)
      if(f MATCHES "_test\\.cpp$")
        list(APPEND tests ${f})
      else()
        list(APPEND sources ${f})
      endif()
    endforeach()
  endforeach()

  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    # Headers only: users get the include path and the dependencies.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  endif()
  # The folders the component owns, for the layering check.
  set(dirs)
  file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(dir IN LISTS ARG_DIRS)
    if(dir STREQUAL ".")
      list(APPEND dirs ${here})
    else()
      list(APPEND dirs ${here}/${dir})
    endif()
  endforeach()
  set_property(TARGET ${name} PROPERTY HALVGARD_DIRS ${dirs})

  if(HALVGARD_TESTS AND tests)
    add_executable(${name}_test ${tests})
    target_link_libraries(${name}_test PRIVATE ${name} ${ARG_TEST_DEPS}
                          GTest::gmock GTest::gtest_main)
    set_property(TARGET ${name} PROPERTY HALVGARD_TEST_DEPS ${ARG_TEST_DEPS})
    set(labels)
    if(ARG_TSAN)
      halvgard_tsan_program(${name}_test)
      set(labels LABELS ${HALVGARD_TSAN_LABEL})
    endif()
    gtest_discover_tests(${name}_test
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 120 ${labels})
  endif()
endfunction()

# The ThreadSanitizer check (scripts/test.sh) builds the target
# tsan_test_programs and runs the tests labelled HALVGARD_TSAN_LABEL: a test
# program that starts threads is marked once, where it is declared, with
#   halvgard_tsan_program(<program>)
# and each of its tests gets the label (the component functions do both for
# their TSAN components; a program declared by hand labels its tests itself).
set(HALVGARD_TSAN_LABEL tsan)
function(halvgard_tsan_program program)
  set_property(GLOBAL APPEND PROPERTY HALVGARD_TSAN_PROGRAMS ${program})
endfunction()

# The target tsan_test_programs, over every program marked above. Call it
# last, when every target is defined.
function(halvgard_tsan_programs_target)
  get_property(programs GLOBAL PROPERTY HALVGARD_TSAN_PROGRAMS)
  add_custom_target(tsan_test_programs)
  if(programs)
    add_dependencies(tsan_test_programs ${programs})
  endif()
endfunction()

# A program that links no Qt: in an optimised build the sections it never
# reaches are dropped and its relative relocations packed, so that it has
# little to relocate at start; with HALVGARD_STATIC_RUNTIME its C++ runtime
# is linked in as well.
function(halvgard_lean_program target)
  if(HALVGARD_LEAN)
    target_link_options(${target} PRIVATE
                        LINKER:--gc-sections LINKER:-z,pack-relative-relocs LINKER:-O1)
  endif()
  if(HALVGARD_STATIC_RUNTIME)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# Writes the libraries of this project with the folders they own and their
# direct dependencies, as CMake resolved them, into <file> (a CMake script of
# set() lines): the input of cmake/check_layers.cmake. Call it last, when
# every target is defined.
function(halvgard_write_component_graph file)
  set(pending ${PROJECT_SOURCE_DIR})
  set(libraries)
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "INTERFACE_LIBRARY")
        list(APPEND libraries ${t})
      endif()
    endforeach()
  endwhile()

  set(out "# Written by halvgard_write_component_graph: do not edit.\n")
  string(APPEND out "set(COMPONENTS ${libraries})\n")
  foreach(t IN LISTS libraries)
    get_target_property(dirs ${t} HALVGARD_DIRS)
    if(NOT dirs)
      # A library made by hand: the folders of its sources.
      set(dirs)
      get_target_property(source_dir ${t} SOURCE_DIR)
      get_target_property(sources ${t} SOURCES)
      foreach(s IN LISTS sources)
        if(NOT IS_ABSOLUTE ${s})
          set(s ${source_dir}/${s})
        endif()
        get_filename_component(d ${s} DIRECTORY)
        file(RELATIVE_PATH d ${PROJECT_SOURCE_DIR} ${d})
        list(APPEND dirs ${d})
      endforeach()
      list(REMOVE_DUPLICATES dirs)
    endif()
    set(deps)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(linked ${t} ${property})
      foreach(d IN LISTS linked)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
        if(d IN_LIST libraries)
          list(APPEND deps ${d})
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES deps)
    set(test_deps)
    get_target_property(linked ${t} HALVGARD_TEST_DEPS)
    foreach(d IN LISTS linked)
      if(d IN_LIST libraries)
        list(APPEND test_deps ${d})
      endif()
    endforeach()
    string(APPEND out "set(${t}_DIRS ${dirs})\nset(${t}_DEPS ${deps})\nset(${t}_TEST_DEPS ${test_deps})\n")
  endforeach()
  file(WRITE ${file} "${out}")
endfunction()
