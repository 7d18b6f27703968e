find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
pkg_check_modules(LIBCAP REQUIRED IMPORTED_TARGET libcap)
# The simulated update framework reads its RSS feed with expat rather than a
# hand-written XML reader.
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)

# Standalone Asio is header-only.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(zentrol_asio INTERFACE)
target_include_directories(zentrol_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
# Handlers of different sizes take turns on the proxy thread: a larger cache
# of recycled handler memory lets each find a block that fits instead of
# going back to the allocator.
target_compile_definitions(zentrol_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED ASIO_RECYCLING_ALLOCATOR_CACHE_SIZE=8)
target_link_libraries(zentrol_asio INTERFACE Threads::Threads)

if(ZENTROL_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(ZENTROL_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
if(ZENTROL_BUILD_GUI)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg DBus Network Test)
endif()
