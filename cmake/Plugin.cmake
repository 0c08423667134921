# The plug-in module: framework, imaging and movie code with the platform folder of the build.
kv_glob(KV_PLUGIN_SOURCES framework imaging movie)
if(KV_TARGET STREQUAL "native")
    kv_glob(KV_PLATFORM_SOURCES platform/mac)
elseif(KV_TARGET STREQUAL "win32")
    kv_glob(KV_PLATFORM_SOURCES platform/win platform/win32qt)
else()
    kv_glob(KV_PLATFORM_SOURCES platform/win)
endif()

add_library(kvplugin_objs OBJECT ${KV_PLUGIN_SOURCES} ${KV_PLATFORM_SOURCES})
target_include_directories(kvplugin_objs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kvplugin_objs PUBLIC mactoolbox)
set_target_properties(kvplugin_objs PROPERTIES CXX_VISIBILITY_PRESET hidden)

add_library(KavimoLight MODULE $<TARGET_OBJECTS:kvplugin_objs>)
target_link_libraries(KavimoLight PRIVATE mactoolbox ${CMAKE_DL_LIBS})
if(KV_TARGET STREQUAL "native")
    set_target_properties(KavimoLight PROPERTIES PREFIX "" SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY ${KV_BUNDLE_DIR}/MacOS
        BUILD_RPATH "$ORIGIN/../../../../bin")
endif()
add_dependencies(KavimoLight kv_resources)
