include(CMakePackageConfigHelpers)

set(packageDir ${CMAKE_INSTALL_LIBDIR}/cmake/zelrt)

install(TARGETS zelrt zelcore EXPORT zelrt)
install(FILES ${PROJECT_SOURCE_DIR}/include/zelrt.h TYPE INCLUDE)
install(EXPORT zelrt NAMESPACE zelrt:: FILE zelrtConfig.cmake DESTINATION ${packageDir})

write_basic_package_version_file(zelrtConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zelrtConfigVersion.cmake DESTINATION ${packageDir})

# The pkg-config file finds the header from its own place, so `cmake --install --prefix` works.
file(RELATIVE_PATH includeDirFromLibDir ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/zelrt.pc.in zelrt.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zelrt.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
