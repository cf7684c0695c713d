# vekora_library(<target> [DIRS <folders relative to the caller>...] [DEPS <libraries>...])
# A static library made of every .cpp and .h of the caller's folder (or of the DIRS given).
function(vekora_library target)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.(cpp|qrc)$")
  if(NOT compiled)
    # A folder whose first sources have not arrived yet.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                               $<INSTALL_INTERFACE:include/vekora> $<INSTALL_INTERFACE:include>)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    vekora_add_to_all(${target})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  # Installed, a program includes <vekora/core/...>; the libraries' own headers include "core/...".
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                             $<INSTALL_INTERFACE:include/vekora> $<INSTALL_INTERFACE:include>)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  # Programs built against the installed package need the same language level, and the sanitizer
  # run time when the libraries were built with it.
  target_compile_features(${target} PUBLIC cxx_std_20)
  if(VEKORA_SANITIZE)
    target_link_options(${target} INTERFACE -fsanitize=address,undefined)
  endif()
  vekora_add_to_all(${target})
  vekora_pch(${target})
endfunction()

# The libraries below the top-level library vekora_all (made in init/) join it; the demo's library
# stands above it and stays out.
function(vekora_add_to_all target)
  if(NOT TARGET vekora_all)
    set_property(GLOBAL APPEND PROPERTY VEKORA_LIBRARIES ${target})
  endif()
endfunction()

function(vekora_pch target)
  target_precompile_headers(${target} PRIVATE <QtCore/QString> <QtCore/QList> <QtCore/QHash>
                            <vector> <string> <memory> <functional>)
endfunction()

# vekora_test(<name> [BARE] DEPS <libraries>...): one GoogleTest program made of every .cpp below the
# caller's folder, except those of subfolders that build a test program of their own, run by CTest. Its
# entry point registers every library (vekInitialize) first, except for BARE programs (the run-time
# layer and the script engine, whose tests see only what they register themselves).
function(vekora_test name)
  cmake_parse_arguments(ARG "BARE" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE own_programs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(own IN LISTS own_programs)
    get_filename_component(own_dir ${own} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${own_dir}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  set(main vektest_main_init)
  if(ARG_BARE)
    set(main vektest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${main} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE VEKORA_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                             VEKORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  vekora_pch(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;TZ=UTC"
                       TIMEOUT 900)
endfunction()

# The tests of a test program named *Display* on a real display: an X server with a window manager, X11
# events from xdotool, pictures written only into the folder VEKORA_EDITOR_SCREENSHOTS names. The window
# manager gets a moment to start: a window shown before it manages the screen is never exposed. Nothing
# without xvfb-run, xdotool and openbox. SCREEN (default 1600x1000x24) and FILTER (default *Display*) run
# chosen tests on a screen of another size.
function(vekora_display_test name program)
  cmake_parse_arguments(ARG "" "SCREEN;FILTER" "" ${ARGN})
  if(NOT ARG_SCREEN)
    set(ARG_SCREEN 1600x1000x24)
  endif()
  if(NOT ARG_FILTER)
    set(ARG_FILTER *Display*)
  endif()
  find_program(XVFB_RUN xvfb-run)
  find_program(XDOTOOL xdotool)
  find_program(OPENBOX openbox)
  if(NOT TARGET ${program} OR NOT XVFB_RUN OR NOT XDOTOOL OR NOT OPENBOX)
    return()
  endif()
  add_test(NAME ${name}
           COMMAND ${XVFB_RUN} -a -s "-screen 0 ${ARG_SCREEN}" sh -c
                   "openbox >/dev/null 2>&1 & sleep 1; \"$0\" --gtest_filter=${ARG_FILTER}" $<TARGET_FILE:${program}>)
  # The X11 platform's D-Bus library keeps a buffer to the end that the leak checker reports; leaks of
  # the program itself are checked by the offscreen run.
  set_tests_properties(${name} PROPERTIES
                       ENVIRONMENT "QT_QPA_PLATFORM=xcb;LC_ALL=C.UTF-8;TZ=UTC;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"
                       TIMEOUT 300)
endfunction()
