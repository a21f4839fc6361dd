# vantor_library(<name> DIR <dir> [DEPS <targets...>])
# A static library from every source file of one folder (not its subfolders).
function(vantor_library name)
  cmake_parse_arguments(A "" "DIR" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.h)
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# vantor_test(<name> DIR <dir> [DEPS <targets...>])
# One GoogleTest program from every test source of one folder; each test case
# is registered with ctest and runs without a display.
function(vantor_test name)
  cmake_parse_arguments(A "" "DIR" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} vantor_testsupport GTest::gtest Qt6::Test)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8")
endfunction()

# vantor_refuse_gui(<target>)
# Stops the configuration when <target> links, directly or through the
# libraries it links, Qt's Gui, Widgets or PrintSupport.
function(vantor_refuse_gui target)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^Qt6?::(Gui|Widgets|PrintSupport|OpenGL|OpenGLWidgets)$")
      message(FATAL_ERROR "${target} must not link ${current} (reached through ${seen})")
    endif()
    if(TARGET ${current})
      get_target_property(aliased ${current} ALIASED_TARGET)
      if(aliased)
        list(APPEND pending ${aliased})
      endif()
      get_target_property(imported ${current} IMPORTED)
      if(NOT imported)
        get_target_property(deps ${current} LINK_LIBRARIES)
        if(deps)
          list(APPEND pending ${deps})
        endif()
      endif()
      get_target_property(ideps ${current} INTERFACE_LINK_LIBRARIES)
      if(ideps)
        list(APPEND pending ${ideps})
      endif()
    endif()
  endwhile()
endfunction()

# vantor_helper(<name> SOURCES <files...> [DEPS <targets...>])
# A helper program installed with Vantor: a small program of its own that
# does one piece of work in a process apart. Built into libexec/vantor/ of the
# build tree (beside bin/ and share/vantor/, as installed), where
# os::helperProgram() finds it; every program of the build waits for it.
function(vantor_helper name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/libexec/vantor
    AUTOMOC OFF)
  if(A_DEPS)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION libexec/vantor)
  add_dependencies(vantor_helpers ${name})
endfunction()
