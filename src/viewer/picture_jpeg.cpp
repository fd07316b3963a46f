#include "viewer/picture_jpeg.h"

#include <setjmp.h>
#include <string.h>
#include <sys/stat.h>

// libjpeg's header is C and needs size_t and FILE declared before it.
extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

#include "viewer/picture_exif.h"
#include "viewer/picture_header.h"
#include "viewer/picture_jpeg_dc.h"
#include "viewer/picture_scale.h"
#include "viewer/picture_surface.h"

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back to the setjmp in the frame that started the work.
// Every frame between them (libjpeg's own, the scaler's, the row readers)
// is plain C-like code that owns nothing a jump could leak; what needs
// releasing lives in the Decoder below, which the frame with the setjmp
// frees after the jump.
struct Decoder {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  jpeg_source_mgr src;
  jmp_buf jump;
  FILE* file;
  long fileSize, bytesRead;
  int scans;
  bool cut;      // the file ended early, or libjpeg warned of damaged data
  bool ended;    // the file ended early: no more rows are asked for
  bool memory;   // an allocation failed
  long rows;     // scanlines read
  JpegProgress progress;
  void* user;
  int lastPercent;
  // Output
  SDL_Surface* out;
  int orientation;
  int w, h;      // the size written, before the orientation turns it
};

Decoder g_decoder;
const int kInputBytes = 4096;
JOCTET g_input[kInputBytes];
// A scanline as libjpeg writes it (up to 4 bytes a pixel for CMYK) and as
// R, G, B.
JSAMPLE g_line[kPictureMaxSide * 4];
unsigned char g_rgb[kPictureMaxSide * 3];
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

Decoder* Of(j_common_ptr cinfo) { return reinterpret_cast<Decoder*>(cinfo->client_data); }

void ErrorExit(j_common_ptr cinfo) {
  if (cinfo->err->msg_code == JERR_OUT_OF_MEMORY) Of(cinfo)->memory = true;
  longjmp(Of(cinfo)->jump, 1);
}

// Messages go nowhere (the screen says what went wrong); the scans are
// counted from libjpeg's trace of each scan header, and a warning (data
// damaged, the file cut short) marks the picture as cut.
void EmitMessage(j_common_ptr cinfo, int level) {
  Decoder* d = Of(cinfo);
  if (level < 0) {
    // Stray bytes before a marker are common in cameras' files and harm
    // nothing; every other warning means damaged or missing data.
    if (cinfo->err->msg_code != JWRN_EXTRANEOUS_DATA) d->cut = true;
    // A marker where data should be (an end marker, or the file's end that
    // the source turns into one): libjpeg would make every later block of
    // nothing, as many as the sides claim, so no more rows are asked for.
    if (cinfo->err->msg_code == JWRN_HIT_MARKER || cinfo->err->msg_code == JWRN_JPEG_EOF) d->ended = true;
    return;
  }
  if (cinfo->err->msg_code == JTRC_SOS && ++d->scans > kJpegMaxScans) {
    cinfo->err->msg_code = JERR_NOT_COMPILED;  // any code: the jump is what counts
    ErrorExit(cinfo);
  }
}

void OutputMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
  Decoder* d = Of(reinterpret_cast<j_common_ptr>(cinfo));
  size_t n = fread(g_input, 1, kInputBytes, d->file);
  if (n == 0) {
    // The file ends inside the picture: an end marker lets libjpeg finish
    // with the rows it has, the rest left as they were.
    d->cut = true;
    d->ended = true;
    d->src.next_input_byte = kEndOfImage;
    d->src.bytes_in_buffer = 2;
    return TRUE;
  }
  d->bytesRead += static_cast<long>(n);
  d->src.next_input_byte = g_input;
  d->src.bytes_in_buffer = n;
  if (d->progress != NULL && d->fileSize > 0) {
    long long p = static_cast<long long>(d->bytesRead) * 100 / d->fileSize;
    int percent = p > 100 ? 100 : static_cast<int>(p);
    if (percent != d->lastPercent) {
      d->lastPercent = percent;
      d->progress(d->user, percent);
    }
  }
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long n) {
  Decoder* d = Of(reinterpret_cast<j_common_ptr>(cinfo));
  while (n > static_cast<long>(d->src.bytes_in_buffer)) {
    n -= static_cast<long>(d->src.bytes_in_buffer);
    d->src.bytes_in_buffer = 0;
    FillInput(cinfo);
    if (d->cut) return;
  }
  if (n > 0) {
    d->src.next_input_byte += n;
    d->src.bytes_in_buffer -= static_cast<size_t>(n);
  }
}

void TermSource(j_decompress_ptr) {}

void Start(Decoder* d, FILE* f) {
  memset(&d->cinfo, 0, sizeof d->cinfo);
  d->cinfo.err = jpeg_std_error(&d->err);
  d->err.error_exit = ErrorExit;
  d->err.emit_message = EmitMessage;
  d->err.output_message = OutputMessage;
  d->cinfo.client_data = d;
  d->file = f;
  d->bytesRead = 0;
  d->scans = 0;
  d->cut = false;
  d->ended = false;
  d->memory = false;
  d->rows = 0;
  d->lastPercent = -1;
  struct stat st;
  d->fileSize = fstat(fileno(f), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// Called once the setjmp is set: the decompressor and our source over f.
void Create(Decoder* d) {
  jpeg_create_decompress(&d->cinfo);
  d->src.init_source = InitSource;
  d->src.fill_input_buffer = FillInput;
  d->src.skip_input_data = SkipInput;
  d->src.resync_to_restart = jpeg_resync_to_restart;
  d->src.term_source = TermSource;
  d->src.next_input_byte = NULL;
  d->src.bytes_in_buffer = 0;
  d->cinfo.src = &d->src;
}

int OrientationOf(j_decompress_ptr cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m != NULL; m = m->next) {
    if (m->marker != JPEG_APP0 + 1) continue;
    int o = ExifOrientation(m->data, m->data_length);
    if (o != 1) return o;
  }
  return 1;
}

// Which JPEG colour models are shown and how they are asked for: libjpeg 6b
// turns nothing but YCbCr into RGB, so grey is widened here, and CMYK (or
// YCCK) is asked for as CMYK and mixed here.
void ChooseOutput(j_decompress_ptr cinfo) {
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE: cinfo->out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK: case JCS_YCCK: cinfo->out_color_space = JCS_CMYK; break;
    default: cinfo->out_color_space = JCS_RGB; break;
  }
}

// c * k / 255, rounded, without a division.
inline unsigned char Mul255(unsigned c, unsigned k) {
  unsigned x = c * k + 128;
  return static_cast<unsigned char>((x + (x >> 8)) >> 8);
}

// Whether a single-scan file has ended: libjpeg would go on with grey rows
// made of nothing (a progressive file has all its scans read by then).
bool Past(Decoder* d) { return d->ended && !jpeg_has_multiple_scans(&d->cinfo); }

// Scanline y of the scaled picture as R, G, B.
const unsigned char* ReadScanline(void* user, int, unsigned char*) {
  Decoder* d = static_cast<Decoder*>(user);
  j_decompress_ptr c = &d->cinfo;
  JSAMPROW row = g_line;
  if (c->output_scanline >= c->output_height || (++d->rows, jpeg_read_scanlines(c, &row, 1)) != 1) {
    // Nothing more to read (a cut file runs out of rows): black.
    memset(g_rgb, 0, c->output_width * 3);
    d->cut = true;
    return g_rgb;
  }
  const unsigned w = c->output_width;
  if (c->out_color_space == JCS_RGB) return g_line;
  unsigned char* o = g_rgb;
  if (c->out_color_space == JCS_GRAYSCALE) {
    for (unsigned x = 0; x < w; ++x, o += 3) o[0] = o[1] = o[2] = g_line[x];
    return g_rgb;
  }
  // CMYK: Adobe's encoders store every ink inverted (0 is full ink), and
  // say so with their APP14 marker; others store ink as it is.
  const bool inverted = c->saw_Adobe_marker != 0;
  const JSAMPLE* p = g_line;
  for (unsigned x = 0; x < w; ++x, p += 4, o += 3) {
    unsigned cy = p[0], m = p[1], ye = p[2], k = p[3];
    if (!inverted) {
      cy = 255 - cy;
      m = 255 - m;
      ye = 255 - ye;
      k = 255 - k;
    }
    o[0] = Mul255(cy, k);
    o[1] = Mul255(m, k);
    o[2] = Mul255(ye, k);
  }
  return g_rgb;
}

// Row y (w pixels, before turning) into the output surface, turned.
void WriteTurned(void* user, int y, const unsigned char* rgb) {
  Decoder* d = static_cast<Decoder*>(user);
  WriteTurnedRow(d->out, d->orientation, d->w, d->h, y, rgb);
}

// The jump target. Nothing here has a destructor; the decoder state is the
// static Decoder, freed by jpeg_destroy_decompress on every way out.
int Run(Decoder* d, int denom) {
  if (setjmp(d->jump) != 0) {
    const bool some = d->cinfo.output_scanline > 0;
    jpeg_destroy_decompress(&d->cinfo);
    if (d->memory) return JpegNoMemory;
    return some ? JpegCut : JpegBroken;
  }
  Create(d);
  jpeg_read_header(&d->cinfo, TRUE);
  ChooseOutput(&d->cinfo);
  d->cinfo.scale_num = 1;
  d->cinfo.scale_denom = static_cast<unsigned>(denom);
  d->cinfo.dct_method = JDCT_ISLOW;
  // Fancy upsampling smooths chroma at full size; at a reduced scale the
  // box filter averages it anyway.
  d->cinfo.do_fancy_upsampling = denom == 1 ? TRUE : FALSE;
  jpeg_start_decompress(&d->cinfo);
  const int sw = static_cast<int>(d->cinfo.output_width), sh = static_cast<int>(d->cinfo.output_height);
  if (sw > kPictureMaxSide || sh > kPictureMaxSide || d->w > sw || d->h > sh || d->cinfo.output_components > 4) {
    jpeg_destroy_decompress(&d->cinfo);
    return JpegBroken;
  }
  const bool scaled = sw != d->w || sh != d->h;
  if (scaled && !ScaleStart(sw, sh, d->w, d->h, WriteTurned, d)) {
    jpeg_destroy_decompress(&d->cinfo);
    return JpegBroken;
  }
  if (SDL_MUSTLOCK(d->out)) SDL_LockSurface(d->out);
  // Rows until the file's data ends: past a cut, the rows stay as they
  // were (black), and nothing more is decoded.
  int y = 0;
  for (; y < sh && !Past(d); ++y) {
    const unsigned char* rgb = ReadScanline(d, y, NULL);
    if (scaled) {
      ScalePush(rgb);
    } else {
      WriteTurned(d, y, rgb);
    }
  }
  if (scaled && y > 0) ScaleEnd();
  if (y < sh) d->cut = true;
  if (SDL_MUSTLOCK(d->out)) SDL_UnlockSurface(d->out);
  // Whatever follows the last row (a damaged end) cannot spoil the picture.
  if (!d->cut) jpeg_finish_decompress(&d->cinfo);
  jpeg_destroy_decompress(&d->cinfo);
  return d->cut ? JpegCut : JpegOk;
}

int ReadInfo(Decoder* d, JpegInfo* out) {
  if (setjmp(d->jump) != 0) {
    jpeg_destroy_decompress(&d->cinfo);
    return 0;
  }
  Create(d);
  jpeg_save_markers(&d->cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&d->cinfo, TRUE);
  out->width = static_cast<int>(d->cinfo.image_width);
  out->height = static_cast<int>(d->cinfo.image_height);
  out->orientation = OrientationOf(&d->cinfo);
  jpeg_destroy_decompress(&d->cinfo);
  return 1;
}

}  // namespace

bool ReadJpegInfo(FILE* f, JpegInfo* out) {
  if (fseek(f, 0, SEEK_SET) != 0) return false;
  Decoder* d = &g_decoder;
  Start(d, f);
  d->progress = NULL;
  return ReadInfo(d, out) != 0 && !d->cut && out->width > 0 && out->height > 0;
}

int JpegScaleFor(int width, int height, int shownW, int shownH) {
  int denom = 8;
  while (denom > 1 && (JpegScaledSide(width, denom) < shownW || JpegScaledSide(height, denom) < shownH)) denom /= 2;
  return denom;
}

int DecodeJpeg(FILE* f, int denom, int orientation, SDL_Surface* out, JpegProgress progress, void* user) {
  if (fseek(f, 0, SEEK_SET) != 0) return JpegBroken;
  Decoder* d = &g_decoder;
  Start(d, f);
  d->progress = progress;
  d->user = user;
  d->out = out;
  d->orientation = orientation;
  const bool turns = OrientationTurns(orientation);
  d->w = turns ? out->h : out->w;
  d->h = turns ? out->w : out->h;
  return Run(d, denom);
}

int DecodeJpegDc(FILE* f, int orientation, SDL_Surface* out, JpegProgress progress, void* user) {
  if (fseek(f, 0, SEEK_SET) != 0) return JpegBroken;
  Decoder* d = &g_decoder;
  d->out = out;
  d->orientation = orientation;
  const bool turns = OrientationTurns(orientation);
  d->w = turns ? out->h : out->w;
  d->h = turns ? out->w : out->h;
  int sw = 0, sh = 0;
  const int result = DcDecode(f, progress, user, &sw, &sh);
  if (result == DcNoMemory || result == DcBroken) {
    DcRelease();
    return result == DcNoMemory ? JpegNoMemory : JpegBroken;
  }
  const bool scaled = sw != d->w || sh != d->h;
  if (sw > kPictureMaxSide || d->w > sw || d->h > sh || (scaled && !ScaleStart(sw, sh, d->w, d->h, WriteTurned, d))) {
    DcRelease();
    return JpegBroken;
  }
  if (SDL_MUSTLOCK(out)) SDL_LockSurface(out);
  for (int y = 0; y < sh; ++y) {
    DcRow(y, g_rgb);
    if (scaled) {
      ScalePush(g_rgb);
    } else {
      WriteTurned(d, y, g_rgb);
    }
  }
  if (scaled) ScaleEnd();
  if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
  DcRelease();
  return result == DcCut ? JpegCut : JpegOk;
}

long JpegRowsRead() { return g_decoder.rows; }
