// The name a paste chooses, in a generated folder: the first free one of
// name, stem[0].ext, stem[1].ext ..., never a name that is taken, never one
// longer than the listing keeps, and a refusal only when the first free name
// would be too long. Checked against a second, plain reading of the rules.
//
// Input: byte 0 the length of the destination folder's name (the prefix),
// or with its top bit set, an offset of -3..4 from the length that makes the
// plain name exactly as long as a slot keeps; byte 1 how many of the names
// (the plain one, then the numbered ones) are taken already; byte 2 what
// they are (bits 0-3 folders in turn, else bit 4 links to nothing, else
// files); then lines: the source's base name first, then more names present
// in the folder.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/context.h"
#include "filer/paste.h"
#include "fuzz_support.h"

namespace {

bool Usable(const std::string& name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

void Make(const std::string& host, int kind) {
  if (kind == 1) {
    mkdir(host.c_str(), 0755);
  } else if (kind == 2) {
    if (symlink("nowhere", host.c_str()) != 0) return;
  } else {
    fuzz::WriteFile(host.c_str(), "x", 1);
  }
}

bool Taken(const std::string& host) {
  struct stat st;
  return lstat(host.c_str(), &st) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Init();
  if (size < 4 || size > 2000) return 0;
  fuzz::Clear(fuzz::RootDir());
  const int numbered = data[1];
  const int kinds = data[2];

  std::vector<std::string> lines;
  std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
  for (size_t start = 0; start <= text.size();) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  const std::string base = lines[0];
  if (!Usable(base)) return 0;
  // "/" + folder + "/" stays within a slot.
  long folderLen = data[0] % 124;
  if (data[0] & 0x80) folderLen = kSlotPathMax - 2 - static_cast<long>(base.size()) + (data[0] & 7) - 3;
  if (folderLen < 0 || folderLen > 123) return 0;

  // The console's folder and its host twin.
  std::string prefix = "/";
  if (folderLen > 0) prefix += std::string(static_cast<size_t>(folderLen), 'f') + "/";
  const std::string host = std::string(fuzz::RootDir()) + prefix;
  if (folderLen > 0) mkdir(host.c_str(), 0755);

  // The plain reading: the extension starts at the last dot that is not
  // the first byte and is at most 9 bytes with its dot.
  std::string stem = base, ext;
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0 && base.size() - dot <= 9) {
    stem = base.substr(0, dot);
    ext = base.substr(dot);
  }
  for (size_t i = 1; i < lines.size() && i < 40; ++i) {
    if (Usable(lines[i])) Make(host + lines[i], 0);
  }
  for (int k = -1; k < numbered - 1; ++k) {
    std::string name = k < 0 ? base : stem + "[" + std::to_string(k) + "]" + ext;
    if (name.size() <= 255) Make(host + name, (kinds >> ((k + 1) & 3)) & 1 ? 1 : ((kinds >> 4) & 1 ? 2 : 0));
  }

  const std::string source = "/mnt/sd/src/" + base;
  char dest[kPathBuf];
  memset(dest, 0x5a, sizeof dest);
  bool ok = ChoosePasteName(prefix.c_str(), source.c_str(), dest);

  std::string expected;
  bool expectOk = false;
  for (long k = -1;; ++k) {
    std::string candidate = prefix + (k < 0 ? base : stem + "[" + std::to_string(k) + "]" + ext);
    if (candidate.size() > static_cast<size_t>(kSlotPathMax)) break;
    if (!Taken(std::string(fuzz::RootDir()) + candidate)) {
      expected = candidate;
      expectOk = true;
      break;
    }
  }
  if (ok != expectOk) abort();
  if (memchr(dest, '\0', sizeof dest) == nullptr) abort();
  if (ok && expected != dest) abort();
  return 0;
}
