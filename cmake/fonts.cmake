# cmake/fonts.cmake: embeds the two stroked faces from the Hershey fonts at build time.
# Needs the .jhf files of Debian's hershey-fonts-data.
set(VALVEGEAR_HERSHEY_DIR /usr/share/hershey-fonts CACHE PATH "Folder of the Hershey .jhf fonts")
set(VALVEGEAR_SMALL_JHF ${VALVEGEAR_HERSHEY_DIR}/rowmans.jhf)
set(VALVEGEAR_SANS_JHF ${VALVEGEAR_HERSHEY_DIR}/futural.jhf)
foreach(jhf ${VALVEGEAR_SMALL_JHF} ${VALVEGEAR_SANS_JHF})
  if(NOT EXISTS ${jhf})
    message(FATAL_ERROR "${jhf} is missing: install hershey-fonts-data or set VALVEGEAR_HERSHEY_DIR")
  endif()
endforeach()

add_executable(hershey_embed ${CMAKE_SOURCE_DIR}/tools/hershey_embed.cpp)

set(VALVEGEAR_FONT_SOURCE ${CMAKE_BINARY_DIR}/generated/platform/hershey_fonts.cpp)
add_custom_command(
  OUTPUT ${VALVEGEAR_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/platform
  COMMAND hershey_embed ${VALVEGEAR_SMALL_JHF} ${VALVEGEAR_SANS_JHF} ${VALVEGEAR_FONT_SOURCE}
  DEPENDS hershey_embed ${VALVEGEAR_SMALL_JHF} ${VALVEGEAR_SANS_JHF}
  COMMENT "Embedding the Hershey stroked fonts"
  VERBATIM)
set(VALVEGEAR_GENERATED_SOURCES ${VALVEGEAR_FONT_SOURCE})
