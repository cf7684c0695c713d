# cmake --install: the headers (include/vekora, kept in their folders), the static libraries, the
# vekora program and the package files, so that a program says find_package(Vekora) and links
# Vekora::vekora_all.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

get_property(VEKORA_LIBRARIES GLOBAL PROPERTY VEKORA_LIBRARIES)
install(TARGETS ${VEKORA_LIBRARIES} vekora_all EXPORT VekoraTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS vekora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(folder IN ITEMS rtl script core engine export objects barcode designer init)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vekora/${folder}
            FILES_MATCHING PATTERN "*.h")
  endif()
endforeach()

set(VEKORA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vekora)
install(EXPORT VekoraTargets NAMESPACE Vekora:: DESTINATION ${VEKORA_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VekoraConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/VekoraConfig.cmake INSTALL_DESTINATION ${VEKORA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VekoraConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VekoraConfig.cmake ${PROJECT_BINARY_DIR}/VekoraConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/cmake/FindLibdeflate.cmake DESTINATION ${VEKORA_CMAKE_DIR})
