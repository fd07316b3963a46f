#include "viewer/picture_png.h"

#include <setjmp.h>
#include <string.h>
#include <sys/stat.h>

#include <png.h>

#include "viewer/picture_header.h"
#include "viewer/picture_scale.h"
#include "viewer/picture_surface.h"

namespace {

// libpng reports a fatal error through ErrorFn, which jumps back to the
// setjmp in Run. Every frame between them (libpng's, the scaler's, the row
// callbacks) is plain C-like code that owns nothing; the decoder's state is
// the static Decoder, released by png_destroy_read_struct after the jump.
// The file is fed to libpng's progressive reader a block at a time and no
// more is fed once the header's rows have all come: data beyond them (or a
// stream that never ends) is never read.
struct Decoder {
  png_structp png;
  png_infop info;
  FILE* file;
  long fileSize, bytesRead;
  unsigned width, height;
  unsigned rows;     // rows come so far
  int channels;      // 3 or 4 as the rows come
  bool haveInfo;     // the header and the chunks before the data are read
  bool interlaced;   // Adam7: given back to SDL_image
  bool direct;       // rows written as they are (the surface is the picture's size)
  bool scaling;      // rows pushed into the box filter
  bool memory;       // an allocation failed
  PngProgress progress;
  void* user;
  int lastPercent;
  SDL_Surface* out;
  int orientation;  // as EXIF's: how the rows are turned into out
  unsigned w, h;    // the size written, before the orientation turns it
};

Decoder g_decoder;
png_byte g_input[4096];
unsigned char g_rgb[kPictureMaxSide * 3];

// libpng's only words for a failed allocation ("Out of memory", "Insufficient
// memory ...") are its messages.
void ErrorFn(png_structp png, png_const_charp message) {
  if (message != NULL && strstr(message, "memory") != NULL) {
    static_cast<Decoder*>(png_get_error_ptr(png))->memory = true;
  }
  longjmp(png_jmpbuf(png), 1);
}
void WarningFn(png_structp, png_const_charp) {}

Decoder* Of(png_structp png) { return static_cast<Decoder*>(png_get_progressive_ptr(png)); }

void WriteRow(void* user, int y, const unsigned char* rgb) {
  Decoder* d = static_cast<Decoder*>(user);
  WriteTurnedRow(d->out, d->orientation, static_cast<int>(d->w), static_cast<int>(d->h), y, rgb);
}

// The header and the chunks before the image data: every kind becomes 8-bit
// RGB or RGBA (palettes, small grey depths and a tRNS colour expanded, the
// last to alpha; 16-bit channels cut to 8; grey widened), and the sizes are
// checked against the surface.
void InfoCallback(png_structp png, png_infop info) {
  Decoder* d = Of(png);
  if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    d->interlaced = true;
    png_error(png, "interlaced");
  }
  const int type = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  if ((type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  d->width = png_get_image_width(png, info);
  d->height = png_get_image_height(png, info);
  d->channels = png_get_channels(png, info);
  const unsigned w = d->w, h = d->h;
  if (d->width > static_cast<unsigned>(kPictureMaxSide) || d->height > static_cast<unsigned>(kPictureMaxSide) ||
      (d->channels != 3 && d->channels != 4) || w > d->width || h > d->height) {
    png_error(png, "sizes");
  }
  d->haveInfo = true;
  if (w == d->width && h == d->height) {
    d->direct = true;
  } else if (ScaleStart(static_cast<int>(d->width), static_cast<int>(d->height), static_cast<int>(w),
                        static_cast<int>(h), WriteRow, d)) {
    d->scaling = true;
  } else {
    png_error(png, "scale");
  }
}

// c * a / 255, rounded, without a division.
inline unsigned char Over(unsigned c, unsigned a) {
  unsigned x = c * a + 128;
  return static_cast<unsigned char>((x + (x >> 8)) >> 8);
}

void RowCallback(png_structp png, png_bytep row, png_uint_32 number, int) {
  Decoder* d = Of(png);
  if (row == NULL || number >= d->height || d->rows >= d->height) return;
  const unsigned char* rgb = row;
  if (d->channels == 4) {
    const png_byte* p = row;
    unsigned char* o = g_rgb;
    for (unsigned x = 0; x < d->width; ++x, p += 4, o += 3) {
      o[0] = Over(p[0], p[3]);
      o[1] = Over(p[1], p[3]);
      o[2] = Over(p[2], p[3]);
    }
    rgb = g_rgb;
  }
  if (d->direct) {
    WriteRow(d, static_cast<int>(number), rgb);
  } else {
    ScalePush(rgb);
  }
  ++d->rows;
}

void Progress(Decoder* d) {
  if (d->progress == NULL || d->fileSize <= 0) return;
  long long p = static_cast<long long>(d->bytesRead) * 100 / d->fileSize;
  int percent = p > 100 ? 100 : static_cast<int>(p);
  if (percent != d->lastPercent) {
    d->lastPercent = percent;
    d->progress(d->user, percent);
  }
}

// The end of a decode, whole or not: the filter's last row out, libpng let go.
int End(Decoder* d) {
  if (d->scaling && d->rows > 0) ScaleEnd();
  png_destroy_read_struct(&d->png, &d->info, NULL);
  if (d->interlaced) return PngRowsInterlaced;
  if (d->memory) return PngRowsNoMemory;
  if (d->rows == 0) return PngRowsBroken;
  return d->rows < d->height ? PngRowsCut : PngRowsOk;
}

// The jump target: nothing here has a destructor.
int Run(Decoder* d) {
  if (setjmp(png_jmpbuf(d->png)) != 0) {
    if (SDL_MUSTLOCK(d->out)) SDL_UnlockSurface(d->out);
    return End(d);
  }
  d->info = png_create_info_struct(d->png);
  if (d->info == NULL) png_error(d->png, "memory");
  png_set_progressive_read_fn(d->png, d, InfoCallback, RowCallback, NULL);
  if (SDL_MUSTLOCK(d->out)) SDL_LockSurface(d->out);
  while (!d->haveInfo || d->rows < d->height) {
    size_t n = fread(g_input, 1, sizeof g_input, d->file);
    if (n == 0) break;  // the file ends first: what came is shown
    d->bytesRead += static_cast<long>(n);
    Progress(d);
    png_process_data(d->png, d->info, g_input, n);
  }
  if (SDL_MUSTLOCK(d->out)) SDL_UnlockSurface(d->out);
  return End(d);
}

}  // namespace

int DecodePng(FILE* f, int orientation, SDL_Surface* out, PngProgress progress, void* user) {
  if (fseek(f, 0, SEEK_SET) != 0) return PngRowsBroken;
  Decoder* d = &g_decoder;
  memset(d, 0, sizeof *d);
  d->file = f;
  d->progress = progress;
  d->user = user;
  d->lastPercent = -1;
  d->out = out;
  d->orientation = orientation;
  const bool turns = orientation >= 5 && orientation <= 8;
  d->w = static_cast<unsigned>(turns ? out->h : out->w);
  d->h = static_cast<unsigned>(turns ? out->w : out->h);
  struct stat st;
  d->fileSize = fstat(fileno(f), &st) == 0 ? static_cast<long>(st.st_size) : 0;
  d->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d, ErrorFn, WarningFn);
  if (d->png == NULL) return PngRowsNoMemory;
  return Run(d);
}
