# Every third-party library the engine, the game, the tools and the tests use.
set(OpenGL_GL_PREFERENCE GLVND)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED)
find_package(OpenGL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(pugixml REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS serialization)
find_package(GTest REQUIRED)
# The engine's layer check is a script.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The trophy submission's HTTP client.
find_package(SFML 2.5 REQUIRED COMPONENTS network system)
if(VELMO_BENCH)
    find_package(benchmark REQUIRED)
    # The image benchmark's reference: what a user of SDL would load pictures with.
    pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
endif()
pkg_check_modules(OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisfile vorbisenc vorbis ogg)
pkg_check_modules(THEORA REQUIRED IMPORTED_TARGET theoradec ogg)
pkg_check_modules(OPENMPT REQUIRED IMPORTED_TARGET libopenmpt)

# SDL2's config on Debian gives SDL2::SDL2; older ones only set variables.
if(NOT TARGET SDL2::SDL2)
    add_library(SDL2::SDL2 INTERFACE IMPORTED)
    target_include_directories(SDL2::SDL2 INTERFACE ${SDL2_INCLUDE_DIRS})
    target_link_libraries(SDL2::SDL2 INTERFACE ${SDL2_LIBRARIES})
endif()

# Irrlicht ships no CMake or pkg-config file.  Its headers include each other
# by bare name, so the include folder is the one holding irrlicht.h.
find_path(IRRLICHT_INCLUDE_DIR irrlicht.h PATH_SUFFIXES irrlicht REQUIRED)
find_library(IRRLICHT_LIBRARY Irrlicht REQUIRED)
if(NOT TARGET Irrlicht::Irrlicht)
    add_library(Irrlicht::Irrlicht UNKNOWN IMPORTED)
    set_target_properties(Irrlicht::Irrlicht PROPERTIES
        IMPORTED_LOCATION ${IRRLICHT_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${IRRLICHT_INCLUDE_DIR})
endif()
