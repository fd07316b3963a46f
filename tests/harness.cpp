/*
 * Test harness helpers that stage a temporary console tree, run the real binary on it headless,
 * and read back what it leaves. Make creates the folders and must come before SetModel, WriteFile
 * into root, or Start. Start writes the pad script, runs the program in the run folder with root,
 * pad and trace set in its environment, and returns the trace split into lines. Grep, TextsAt and
 * Unescape pick fields out of those lines, and Remove deletes the whole tree at the end. WritePng
 * builds image files byte by byte for tests that need pictures.
 */
#include "harness.h"

#include <ctype.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace harness {

namespace {

int Shell(const std::string& cmd) { return system(cmd.c_str()); }

// Wraps s in single quotes for the shell; each quote inside becomes '\'' (close, escaped quote,
// reopen), so "it's" gives 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace

void MakeDirs(const std::string& path) { Shell("mkdir -p " + Quote(path)); }

void WriteFile(const std::string& path, const std::string& bytes) {
  size_t slash = path.rfind('/');
  // The slash > 0 test skips a file straight under "/", whose parent would be the empty string.
  if (slash != std::string::npos && slash > 0) MakeDirs(path.substr(0, slash));
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

Run Make() {
  Run r;
  char tmpl[] = "/tmp/zentora-test-XXXXXX";
  char* d = mkdtemp(tmpl);
  EXPECT_NE(d, nullptr);
  r.dir = d;
  r.root = r.dir + "/root";
  r.run = r.dir + "/run";
  r.trace = r.dir + "/trace";
  r.pad = r.dir + "/pad";
  MakeDirs(r.root);
  MakeDirs(r.run);
  // Copying "/." brings the folder's contents, hidden files included, rather than the folder
  // itself; removing zentora.sav afterwards makes every run start with no save file.
  Shell("cp -r " + Quote(ZENTORA_RUN_DIR) + "/. " + Quote(r.run) + "/");
  Shell("rm -f " + Quote(r.run + "/zentora.sav"));
  return r;
}

// Bit i of flags creates probe file i and a clear bit unlinks it, so flags 3 leaves only the first
// two probes and 0 removes all four.
void SetModel(Run& r, int flags) {
  static const char* kProbe[4] = {"/usr/gp2x/imgmain/button.png", "/usr/gp2x/irqbattery",
                                  "/dev/touchscreen/wm97xx", "/usr/gp2x/imginfo/body.png"};
  for (int bit = 0; bit < 4; ++bit) {
    std::string p = r.root + kProbe[bit];
    if (flags & (1 << bit)) WriteFile(p, "x");
    else unlink(p.c_str());
  }
}

std::vector<std::string> Start(Run& r, const std::string& script, const std::vector<std::string>& extraEnv) {
  WriteFile(r.pad, script);
  std::string errPath = r.dir + "/stderr";
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(r.run.c_str()) != 0) _exit(126);
    // Only standard error is redirected, so stderrText holds just this run's messages.
    int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) dup2(fd, 2);
    setenv("ZENTORA_ROOT", r.root.c_str(), 1);
    setenv("ZENTORA_PAD", r.pad.c_str(), 1);
    setenv("ZENTORA_TRACE", r.trace.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // putenv keeps the pointer it is given rather than a copy, so each string is strdup'd to stay
    // valid until execl.
    for (const std::string& kv : extraEnv) putenv(strdup(kv.c_str()));
    // The console's storage (console_personality.c), in the program only:
    // the test itself checks the tree as it really is.
    const char* personality = getenv("ZENTORA_TEST_PRELOAD");
    if (personality != nullptr && *personality != '\0') {
      setenv("LD_PRELOAD", personality, 1);
      const char* asan = getenv("ASAN_OPTIONS");
      // A colon is added only when ASAN_OPTIONS already has text, so the result is never
      // ":verify_asan_link_order=0"; the option keeps the sanitizer from rejecting a preloaded
      // library placed ahead of it.
      std::string opts = std::string(asan != nullptr ? asan : "") + (asan != nullptr && *asan ? ":" : "") +
                         "verify_asan_link_order=0";
      setenv("ASAN_OPTIONS", opts.c_str(), 1);
    }
    execl(ZENTORA_BINARY, "zentora", static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  // A replay runs at full speed; a minute means it hangs.
  for (int waited = 0;; waited += 10) {
    pid_t w = waitpid(pid, &st, WNOHANG);
    if (w == pid) break;
    if (waited > r.timeoutMs) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      ADD_FAILURE() << "zentora did not finish its replay";
      break;
    }
    struct timespec ts = {0, 10 * 1000 * 1000};
    nanosleep(&ts, nullptr);
  }
  // A signal death is reported as 128 plus its number, as shells do, so SIGKILL after a timeout
  // gives 137.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.stderrText = ReadFile(errPath);
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(r.trace));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> Grep(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  }
  return out;
}

// Only a complete \xNN with two hex digits becomes a byte, e.g. "\x41" gives byte 0x41; a
// backslash with fewer than three characters after it is copied as it stands.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x' && isxdigit(static_cast<unsigned char>(field[i + 2])) &&
        isxdigit(static_cast<unsigned char>(field[i + 3]))) {
      out += static_cast<char>(std::stoi(field.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<std::string> TextsAt(const std::vector<std::string>& lines, int x, int y) {
  std::string prefix = "text\t" + std::to_string(x) + "\t" + std::to_string(y) + "\t";
  std::vector<std::string> out;
  for (const std::string& l : Grep(lines, prefix)) out.push_back(l.substr(prefix.size()));
  return out;
}

void Remove(const Run& r) {
  // The chmod comes first so rm can descend into folders a test left without permissions; setting
  // ZENTORA_KEEP keeps the tree for inspection.
  if (!r.dir.empty() && getenv("ZENTORA_KEEP") == nullptr) Shell("chmod -R u+rwx " + Quote(r.dir) + " 2>/dev/null; rm -rf " + Quote(r.dir));
}

namespace {

// Big-endian, the byte order PNG lengths and the zlib checksum use.
void Put32(std::string& s, unsigned v) {
  s += static_cast<char>(v >> 24);
  s += static_cast<char>(v >> 16);
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v);
}

unsigned Crc32(const std::string& data) {
  unsigned c = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// The length counts only the body, while the CRC covers tag and body together, as PNG requires.
void Chunk(std::string& png, const char* tag, const std::string& body) {
  Put32(png, static_cast<unsigned>(body.size()));
  std::string t = std::string(tag, 4) + body;
  png += t;
  Put32(png, Crc32(t));
}

}  // namespace

void WritePng(const std::string& path, int w, int h, unsigned rgb, unsigned cornerRgb) {
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw += '\0';
    for (int x = 0; x < w; ++x) {
      // Each row starts with filter byte 0 and has three bytes per pixel, so raw is h * (1 + 3w)
      // bytes: 240 * 961 = 230640 for 320 x 240.
      unsigned c = (cornerRgb != 0xFFFFFFFFu && x < 8 && y < 8) ? cornerRgb : rgb;
      raw += static_cast<char>(c >> 16);
      raw += static_cast<char>(c >> 8);
      raw += static_cast<char>(c);
    }
  }
  // zlib stream of stored deflate blocks: no compressor needed.
  std::string z = "\x78\x01";
  // Stored blocks hold at most 65535 bytes, so 230640 bytes take four blocks; the off == 0 case
  // still writes one empty final block when raw is empty.
  for (size_t off = 0; off < raw.size() || off == 0;) {
    size_t n = std::min<size_t>(65535, raw.size() - off);
    bool last = off + n == raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    // Each block's length is followed by its one's complement, both low byte first.
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, off, n);
    off += n;
    if (last) break;
  }
  // Adler-32 of the uncompressed bytes, which a zlib stream ends with.
  unsigned a = 1, b = 0;
  for (unsigned char ch : raw) {
    a = (a + ch) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  Put32(ihdr, static_cast<unsigned>(w));
  Put32(ihdr, static_cast<unsigned>(h));
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", "");
  WriteFile(path, png);
}

}  // namespace harness
