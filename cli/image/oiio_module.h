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
#define QZFX_OIIO_MODULE_VERSION 2
// The one symbol the module exports: qzfx_oiio_module().
#define QZFX_OIIO_MODULE_ENTRY "qzfx_oiio_module"

enum QzfxSampleType { QZFX_SAMPLE_U8 = 0, QZFX_SAMPLE_U16 = 1, QZFX_SAMPLE_FLOAT = 2 };

// A picture: red, green, blue and alpha per pixel, row after row.
struct QzfxPixels {
  int width, height;
  int type;        // QzfxSampleType
  int associated;  // non-zero: the colour is multiplied by alpha
};

// What a file's header says about its pixels and how they are read, before
// any of them is: the program decides from it whether to hold them.
struct QzfxLayout {
  int width, height, channels;
  unsigned long long pixelBytes;  // one pixel as the file stores it, every channel
  int type;                       // QzfxSampleType the samples come as
  int chunkRows;                  // rows the library decodes together
  int tileWidth, tileHeight;      // 0 for files stored in rows
  int bandRows;                   // rows of a file stored in rows the module reads at once
};

// The rows the module reads at once from a file whose chunks hold `chunkRows`
// rows (OpenEXR's are 1, 16, 32 or 256): whole chunks, and enough of them
// that a call reads more than one row.
static inline int qzfxBandRows(int chunkRows) { return chunkRows > 16 ? chunkRows : 16; }

// The rows of an OpenEXR file's chunks by its compression's number in the
// file (0 none, 1 RLE, 2 ZIPS, 3 ZIP, 4 PIZ, 5 PXR24, 6 B44, 7 B44A, 8 DWAA,
// 9 DWAB); 0 for a number the format does not have.
static inline int qzfxExrChunkRows(int compression) {
  static const int rows[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};
  return compression >= 0 && compression < (int)(sizeof rows / sizeof rows[0]) ? rows[compression] : 0;
}

// What the program lends the module for one call.
struct QzfxOiioCaller {
  void* context;
  // Reading, once a file's header is read: where its width x height RGBA
  // samples of `layout->type` go, or null when the program will not hold them
  // (it knows why).
  void* (*storage)(void* context, const struct QzfxLayout* layout);
  // Writing: `count` rows from row `first` of the picture's samples, as the
  // file stores them, into `samples`.
  void (*rows)(void* context, int first, int count, void* samples);
  // Why the call failed, as one line without the file's name.
  void (*fail)(void* context, const char* reason);
};

struct QzfxOiioModule {
  int version;  // QZFX_OIIO_MODULE_VERSION
  // Reads the first image of `path` as the file stores it, alpha associated
  // or not (`picture->associated` says which). Non-zero on success.
  int (*read)(const char* path, struct QzfxPixels* picture, const struct QzfxOiioCaller* caller);
  // Writes `picture`, its rows from `caller->rows`, in the format `path`'s
  // ending names. Non-zero on success.
  int (*write)(const char* path, const struct QzfxPixels* picture, const struct QzfxOiioCaller* caller);
};

typedef const struct QzfxOiioModule* (*QzfxOiioModuleEntry)(void);

#ifdef __cplusplus
}
#endif
