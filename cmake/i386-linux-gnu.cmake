# Builds the 32-bit program on a 64-bit Debian machine with the i386 multiarch packages installed:
#   cmake -S . -B build-i386 --toolchain cmake/i386-linux-gnu.cmake
# The code is compiled for i386, linked against the i386 libraries and found through the i386 pkg-config
# folder; Qt's moc, rcc and lrelease stay the build machine's own, since they run here.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# SSE arithmetic, not the x87 unit's extended precision, so that every float rounds as in the 64-bit
# build and both write the same bytes for the same draws.
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)

set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# The translations are compiled by the build machine's lrelease.
if(EXISTS /usr/lib/x86_64-linux-gnu/cmake/Qt5LinguistTools)
  set(Qt5LinguistTools_DIR /usr/lib/x86_64-linux-gnu/cmake/Qt5LinguistTools CACHE PATH "")
endif()
# The programs run here: tests run them directly, not through an emulator.
set(CMAKE_CROSSCOMPILING_EMULATOR "")
