# Libraries come from Debian's packages. libcurl is built by scripts/setup.sh
# from Debian's source with only what the client uses, for each platform,
# into WENDLOW_DEPS (default /opt/wendlow-deps). The Windows build finds its
# own copies of the rest: zlib from libz-mingw-w64-dev, and the header-only
# libraries from a folder that holds only them (never all of /usr/include on
# the cross include path).

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

set(WENDLOW_DEPS "$ENV{WENDLOW_DEPS}")
if(NOT WENDLOW_DEPS)
  set(WENDLOW_DEPS /opt/wendlow-deps)
endif()

# libcurl as scripts/build-curl.sh leaves it under ROOT: a static library
# and its headers; the libraries it needs follow ROOT.
function(wendlow_import_curl root)
  if(NOT EXISTS "${root}/lib/libcurl.a")
    message(FATAL_ERROR "libcurl is missing in ${root}: run scripts/setup.sh")
  endif()
  add_library(CURL::libcurl STATIC IMPORTED)
  set_target_properties(CURL::libcurl PROPERTIES
    IMPORTED_LOCATION "${root}/lib/libcurl.a"
    INTERFACE_INCLUDE_DIRECTORIES "${root}/include"
    INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
    INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()

if(WIN32)
  set(cross_include "${CMAKE_BINARY_DIR}/cross-include")
  file(MAKE_DIRECTORY "${cross_include}")
  foreach(header nlohmann asio asio.hpp websocketpp)
    if(NOT EXISTS "${cross_include}/${header}")
      file(CREATE_LINK "/usr/include/${header}" "${cross_include}/${header}" SYMBOLIC)
    endif()
  endforeach()
  add_library(wendlow_header_libraries INTERFACE)
  target_include_directories(wendlow_header_libraries SYSTEM INTERFACE "${cross_include}")

  add_library(nlohmann_json::nlohmann_json ALIAS wendlow_header_libraries)

  add_library(ZLIB::ZLIB STATIC IMPORTED)
  set_target_properties(ZLIB::ZLIB PROPERTIES
    IMPORTED_LOCATION /usr/x86_64-w64-mingw32/lib/libz.a
    INTERFACE_INCLUDE_DIRECTORIES /usr/x86_64-w64-mingw32/include)

  wendlow_import_curl("${WENDLOW_DEPS}/curl-mingw" ZLIB::ZLIB bcrypt advapi32 crypt32 ws2_32)

  add_library(wendlow_asio INTERFACE)
  target_link_libraries(wendlow_asio INTERFACE wendlow_header_libraries ws2_32 mswsock)
  target_compile_definitions(wendlow_asio INTERFACE ASIO_STANDALONE _WEBSOCKETPP_CPP11_THREAD_)
else()
  find_package(ZLIB REQUIRED)
  find_package(nlohmann_json 3.2 REQUIRED)
  find_package(OpenSSL REQUIRED)
  # Debian's libcurl would bring LDAP, RTMP, SSH, GnuTLS and p11-kit into the
  # process; this one brings OpenSSL and zlib alone.
  wendlow_import_curl("${WENDLOW_DEPS}/curl-linux" OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB Threads::Threads)
  find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
  find_package(websocketpp REQUIRED)
  add_library(wendlow_asio INTERFACE)
  target_include_directories(wendlow_asio SYSTEM INTERFACE "${ASIO_INCLUDE_DIR}")
  target_link_libraries(wendlow_asio INTERFACE websocketpp::websocketpp Threads::Threads)
  target_compile_definitions(wendlow_asio INTERFACE ASIO_STANDALONE)
endif()
