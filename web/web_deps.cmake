# Libraries of the browser build, from the folder scripts/web fills (DRUMROLL_WEB_DEPS):
# SDL2 and Bullet built for WebAssembly from Debian's source packages, and copies of
# Debian's GLM and stb headers.
set(DRUMROLL_WEB_DEPS "" CACHE PATH "Folder with SDL2, Bullet, GLM and stb for WebAssembly (scripts/web makes it)")
if(NOT EXISTS "${DRUMROLL_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "DRUMROLL_WEB_DEPS does not hold the WebAssembly libraries: build with scripts/web")
endif()
set(BULLET_INCLUDE_DIRS ${DRUMROLL_WEB_DEPS}/include/bullet)
set(BULLET_LIBRARIES ${DRUMROLL_WEB_DEPS}/lib/libBulletDynamics.a ${DRUMROLL_WEB_DEPS}/lib/libBulletCollision.a
  ${DRUMROLL_WEB_DEPS}/lib/libLinearMath.a)
set(GLM_INCLUDE_DIR ${DRUMROLL_WEB_DEPS}/include)
set(STB_INCLUDE_DIR ${DRUMROLL_WEB_DEPS}/include)

add_library(SDL2::SDL2 STATIC IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES IMPORTED_LOCATION ${DRUMROLL_WEB_DEPS}/lib/libSDL2.a
  INTERFACE_INCLUDE_DIRECTORIES ${DRUMROLL_WEB_DEPS}/include/SDL2)
# WebGL 2 is the GL of the browser; Emscripten's own library provides it.
add_library(OpenGL::GL INTERFACE IMPORTED)
set_target_properties(OpenGL::GL PROPERTIES INTERFACE_LINK_OPTIONS "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2")

# The C++ library of this Emscripten has coroutines only under std::experimental.
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/src/platform/web/compat)
# Size-minded optimisation for what a phone downloads; exceptions are not caught in the
# browser (no unwinding tables), so a throw ends the page with its message in the console.
add_compile_options(-O2)
add_compile_options(-Wno-deprecated-experimental-coroutine -Wno-deprecated-volatile)
