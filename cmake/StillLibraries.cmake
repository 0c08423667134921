# The libraries behind the native build's still images and colour profiles (libjpeg-turbo, libpng,
# libtiff, giflib, lcms2), the i386 builds of them: kv::stills.
if(NOT TARGET kv::stills)
    find_package(PkgConfig REQUIRED)
    set(KV_SAVED_PKG_CONFIG_LIBDIR "$ENV{PKG_CONFIG_LIBDIR}")
    set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig)
    pkg_check_modules(KV_STILLS REQUIRED IMPORTED_TARGET GLOBAL libjpeg libpng libtiff-4 lcms2 libgif)
    set(ENV{PKG_CONFIG_LIBDIR} "${KV_SAVED_PKG_CONFIG_LIBDIR}")
    add_library(kv::stills ALIAS PkgConfig::KV_STILLS)
endif()
