# 32-bit x86 from an x86-64 host. Programs run on an emulated processor that has nothing beyond
# SSE4.1, so the tests also show that no later instruction is used.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -cpu qemu32,+ssse3,+sse4.1)
