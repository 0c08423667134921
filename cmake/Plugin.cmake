# The plug-in module: framework, imaging and movie code with the platform folder of the build.
#   native: Plugins/KavimoLight.bundle/Contents/MacOS/KavimoLight.so
#   win32:  .../Contents/Windows/KavimoLight.4DX    (ASINTPPC.dll by ordinal, QuickTime through the glue)
#   win64:  .../Contents/Windows64/KavimoLight.4DX  (ASINTPPC.dll by name, no QuickTime: the framework
#           without the area base, the command table and glue over the stubs of platform/win/win64)
if(KV_TARGET STREQUAL "native")
    kv_glob(KV_PLUGIN_SOURCES framework imaging movie platform/mac)
elseif(KV_TARGET STREQUAL "win32")
    kv_glob(KV_PLUGIN_SOURCES framework imaging movie platform/win platform/win32qt)
else()
    kv_glob(KV_PLUGIN_SOURCES framework movie/glue platform/win)
    # From the movie road only the command table, and from imaging only the host's handles.
    file(GLOB KV_PLUGIN_MORE CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/movie/KavimoGlueTable.cpp
         ${PROJECT_SOURCE_DIR}/movie/KavimoPlugObject.cpp ${PROJECT_SOURCE_DIR}/imaging/HostHandles.cpp)
    list(APPEND KV_PLUGIN_SOURCES ${KV_PLUGIN_MORE})
    list(FILTER KV_PLUGIN_SOURCES EXCLUDE REGEX "/framework/(CXArea|CXAreaManager)[^/]*\\.cpp$")
    # Its host dialog calls go over the version-11 entry only (platform/win/win64).
    list(FILTER KV_PLUGIN_SOURCES EXCLUDE REGEX "/framework/dialogs/FourDDialog(Calls|Area)\\.cpp$")
endif()

if(KV_TARGET STREQUAL "win64")
    # The command implementations of this build: stubs made from the commands' declarations.
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    file(GLOB_RECURSE KV_COMMAND_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/movie/*.h)
    set(KV_WIN64_STUBS ${CMAKE_BINARY_DIR}/generated/Win64CommandStubs.cpp)
    add_custom_command(OUTPUT ${KV_WIN64_STUBS}
        COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/win64_stubs.py --out ${KV_WIN64_STUBS}
                --source-dir ${PROJECT_SOURCE_DIR} ${KV_COMMAND_HEADERS}
        DEPENDS ${PROJECT_SOURCE_DIR}/cmake/win64_stubs.py ${KV_COMMAND_HEADERS}
        COMMENT "Generating the command stubs of the 64-bit build"
        VERBATIM)
    list(APPEND KV_PLUGIN_SOURCES ${KV_WIN64_STUBS})
endif()

add_library(kvplugin_objs OBJECT ${KV_PLUGIN_SOURCES})
target_include_directories(kvplugin_objs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(kvplugin_objs PUBLIC mactoolbox)
if(NOT KV_TARGET STREQUAL "native")
    target_link_libraries(kvplugin_objs PUBLIC shlwapi user32)
endif()
target_compile_definitions(kvplugin_objs PRIVATE KV_PLUGIN_BUILD=1)
set_target_properties(kvplugin_objs PROPERTIES CXX_VISIBILITY_PRESET hidden)

if(KV_TARGET STREQUAL "native")
    add_library(KavimoLight MODULE $<TARGET_OBJECTS:kvplugin_objs>)
    target_link_libraries(KavimoLight PRIVATE mactoolbox ${CMAKE_DL_LIBS})
    set_target_properties(KavimoLight PROPERTIES PREFIX "" SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY ${KV_BUNDLE_DIR}/MacOS
        BUILD_RPATH "$ORIGIN/../../../../bin")
else()
    if(KV_TARGET STREQUAL "win32")
        set(KV_PLUGIN_FOLDER ${KV_BUNDLE_DIR}/Windows)
        set(KV_TOOLBOX_IMPORTS mactoolbox_ordinals)
    else()
        set(KV_PLUGIN_FOLDER ${KV_BUNDLE_DIR}/Windows64)
        set(KV_TOOLBOX_IMPORTS mactoolbox)
    endif()
    add_library(KavimoLight MODULE $<TARGET_OBJECTS:kvplugin_objs>
                ${PROJECT_SOURCE_DIR}/platform/win/KavimoLight-${KV_TARGET}.def)
    target_link_libraries(KavimoLight PRIVATE ${KV_TOOLBOX_IMPORTS} shlwapi user32 kernel32)
    set_target_properties(KavimoLight PROPERTIES PREFIX "" SUFFIX ".4DX"
        LIBRARY_OUTPUT_DIRECTORY ${KV_PLUGIN_FOLDER} RUNTIME_OUTPUT_DIRECTORY ${KV_PLUGIN_FOLDER})
endif()
add_dependencies(KavimoLight kv_resources)
