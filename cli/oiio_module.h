// Between qzfx and qzfx_oiio.so, the module that holds the image library
// (TIFF, OpenEXR and the other formats it reads). The library pulls in some
// 260 shared libraries that take longer to load than most renders take, so
// the program opens the module only when a file needs it. A C interface: no
// exception, allocation or standard library type crosses it, so the module
// can fail in any way without taking the program's state with it.
#pragma once

#ifdef __cplusplus
#include <cstddef>
extern "C" {
#else
#include <stddef.h>
#endif

// Bumped whenever anything below changes, so a module left over from another
// build is refused instead of called wrongly.
#define QZFX_OIIO_MODULE_VERSION 1
// The one symbol the module exports: qzfx_oiio_module().
#define QZFX_OIIO_MODULE_ENTRY "qzfx_oiio_module"

enum QzfxSampleType { QZFX_SAMPLE_U8 = 0, QZFX_SAMPLE_U16 = 1, QZFX_SAMPLE_FLOAT = 2 };

// Red, green, blue and alpha per pixel, row after row.
struct QzfxPixels {
  int width, height;
  int type;        // QzfxSampleType
  int associated;  // non-zero: the colour is multiplied by alpha
  const void* samples;
};

// What the program lends the module for one call.
struct QzfxOiioCaller {
  void* context;
  // Once a file's header is read: where its width x height RGBA samples of
  // `type` go, or null when the program will not hold them (it knows why;
  // `channels` is what the file stores per pixel).
  void* (*storage)(void* context, int width, int height, int channels, int type);
  // Why the call failed, as one line without the file's name.
  void (*fail)(void* context, const char* reason);
};

struct QzfxOiioModule {
  int version;  // QZFX_OIIO_MODULE_VERSION
  // Reads the first image of `path` as the file stores it, alpha associated
  // or not (`picture->associated` says which). Non-zero on success.
  int (*read)(const char* path, struct QzfxPixels* picture, const struct QzfxOiioCaller* caller);
  // Writes `picture` in the format `path`'s ending names. Non-zero on success.
  int (*write)(const char* path, const struct QzfxPixels* picture, const struct QzfxOiioCaller* caller);
};

typedef const struct QzfxOiioModule* (*QzfxOiioModuleEntry)(void);

#ifdef __cplusplus
}
#endif
