# halvgard_qt_component(<name> DIRS <dir>... [QT <module>...] [DEPS <target>...]
#                       [TEST_DEPS <target>...] [TSAN])
#
# A component of the desktop client, laid out like any other (see
# component.cmake): the library is every *.cpp in the listed folders except
# *_test.cpp, linked with the Qt modules named by QT (Core when none is given;
# the back end stays on Core, only the windows take Widgets). moc, uic and rcc
# run on what the folders hold: headers with Q_OBJECT, *.ui forms (a source
# includes "ui_<form>.h"), *.qrc bundles.
#
# Each *_test.cpp is a QTest program of its own (QTEST_MAIN or
# QTEST_GUILESS_MAIN, its test class declared in the file and closed with
# #include "<file>.moc"), named <name>_<file> and run by ctest on Qt's
# offscreen platform, so no display is needed. Tests of threads say TSAN to be
# registered in the ThreadSanitizer build as well, marked for its check
# (halvgard_tsan_program in component.cmake).
function(halvgard_qt_component name)
  cmake_parse_arguments(ARG "TSAN" "" "DIRS;QT;DEPS;TEST_DEPS" ${ARGN})
  if(NOT ARG_QT)
    set(ARG_QT Core)
  endif()
  set(qt_libs)
  foreach(module IN LISTS ARG_QT)
    list(APPEND qt_libs Qt6::${module})
  endforeach()

  set(sources)
  set(tests)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.ui
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc)
    foreach(f IN LISTS found)
      if(f MATCHES "_test\\.cpp$")
        list(APPEND tests ${f})
      else()
        list(APPEND sources ${f})
      endif()
    endforeach()
  endforeach()

  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(${name} STATIC ${sources})
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${qt_libs})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${qt_libs})
  endif()
  # The layering check lets tests include what they are linked with.
  if(ARG_TEST_DEPS)
    set_property(TARGET ${name} PROPERTY HALVGARD_TEST_DEPS ${ARG_TEST_DEPS})
  endif()

  if(NOT HALVGARD_TESTS OR (HALVGARD_TSAN AND NOT ARG_TSAN))
    return()
  endif()
  foreach(test IN LISTS tests)
    get_filename_component(stem ${test} NAME_WE)
    set(program ${name}_${stem})
    add_executable(${program} ${test})
    set_target_properties(${program} PROPERTIES AUTOMOC ON)
    target_link_libraries(${program} PRIVATE ${name} ${ARG_TEST_DEPS} Qt6::Test)
    add_test(NAME ${program} COMMAND ${program}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(environment ${HALVGARD_QT_ENVIRONMENT})
    if(HALVGARD_TSAN)
      list(APPEND environment
           "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${PROJECT_SOURCE_DIR}/cmake/qt_tsan.supp")
    endif()
    set_tests_properties(${program} PROPERTIES
      ENVIRONMENT "${environment}"
      TIMEOUT 120)
    if(ARG_TSAN)
      halvgard_tsan_program(${program})
      set_tests_properties(${program} PROPERTIES LABELS ${HALVGARD_TSAN_LABEL})
    endif()
  endforeach()
endfunction()
