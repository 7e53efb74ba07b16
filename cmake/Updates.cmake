# The release-signing key this build trusts, as the build setting RAZOZUZ_RELEASE_PUBLIC_KEY:
# the Base64 text of the whole two-line minisign public-key file (`base64 -w0 key.pub`, 152
# characters). Empty by default: such a build has no update channel.
set(RAZOZUZ_RELEASE_PUBLIC_KEY "" CACHE STRING
  "Release-signing key: Base64 of the whole minisign public-key file; empty means no update channel")
if(NOT RAZOZUZ_RELEASE_PUBLIC_KEY MATCHES "^[A-Za-z0-9+/=]*$")
  message(FATAL_ERROR "RAZOZUZ_RELEASE_PUBLIC_KEY must be Base64 text (base64 -w0 of the .pub file)")
endif()

# Writes the one source file that holds the program's version and release key. They are
# symbols of their own, so a program of the tests can be linked with another key or version
# from the same libraries: an object file of the program that defines them keeps the linker
# from taking the member of razozuz_build_identity.
function(razozuz_build_identity_source out version key)
  set(RAZOZUZ_IDENTITY_VERSION "${version}")
  set(RAZOZUZ_IDENTITY_KEY "${key}")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/templates/build_identity.cpp.in" "${out}" @ONLY)
endfunction()

razozuz_build_identity_source("${PROJECT_BINARY_DIR}/generated/build_identity.cpp"
  "${PROJECT_VERSION}" "${RAZOZUZ_RELEASE_PUBLIC_KEY}")
add_library(razozuz_build_identity STATIC "${PROJECT_BINARY_DIR}/generated/build_identity.cpp")
target_include_directories(razozuz_build_identity PRIVATE "${PROJECT_SOURCE_DIR}/src")
