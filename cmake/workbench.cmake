# cmake/workbench.cmake: the design workbench. Its state and actions are a library of their
# own that the tests use without a window; its window (SDL2, OpenGL and Dear ImGui, whose
# Debian package holds the SDL2 and OpenGL back ends in libimgui.a) is a program of its own,
# valvegear-workbench, that `valvegear workbench` starts: the main program never links it.
file(GLOB VALVEGEAR_WORKBENCH_MODEL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/workbench/*.cpp)
add_library(valvegear_workbench_model STATIC ${VALVEGEAR_WORKBENCH_MODEL_SOURCES})
target_link_libraries(valvegear_workbench_model PUBLIC vg_core vg_design vg_platform vg_records
  Threads::Threads)

find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(IMGUI IMPORTED_TARGET imgui)
endif()
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL)
if(IMGUI_FOUND AND OPENGL_FOUND)
  file(GLOB VALVEGEAR_WORKBENCH_WINDOW_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/workbench/window/*.cpp)
  add_executable(valvegear-workbench ${VALVEGEAR_WORKBENCH_WINDOW_SOURCES})
  target_link_libraries(valvegear-workbench PRIVATE valvegear_workbench_model PkgConfig::IMGUI
                        SDL2::SDL2 OpenGL::GL ${CMAKE_DL_LIBS})
  add_dependencies(valvegear valvegear-workbench)
  install(TARGETS valvegear-workbench RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  message(STATUS "libimgui-dev or OpenGL not found: valvegear-workbench is not built")
endif()
