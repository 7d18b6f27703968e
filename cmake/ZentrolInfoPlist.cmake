# The bundle's Info.plist (Contents/Info.plist): its versions, which the
# About window shows, and the update framework's public key. A build without
# a key has updates switched off; the key is the maker's and is never kept
# in the tree.
set(ZENTROL_BUILD_NUMBER "${PROJECT_VERSION}" CACHE STRING "The bundle's build number (CFBundleVersion)")
set(ZENTROL_UPDATE_PUBLIC_KEY "" CACHE STRING "Base64 Ed25519 public key that update archives must be signed with")
if(ZENTROL_UPDATE_PUBLIC_KEY)
  set(ZENTROL_UPDATE_KEY_ENTRY "\t<key>UEPublicEDKey</key>\n\t<string>${ZENTROL_UPDATE_PUBLIC_KEY}</string>\n")
else()
  set(ZENTROL_UPDATE_KEY_ENTRY "")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/Info.plist.in ${ZENTROL_BUNDLE_OUTPUT}/Info.plist @ONLY)
install(FILES ${ZENTROL_BUNDLE_OUTPUT}/Info.plist DESTINATION ${ZENTROL_BUNDLE_DIR})
