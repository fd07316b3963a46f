// Running the real program headless: a temporary console tree as storage
// root, a run folder (font.dat, skin/, extdata.dat), a pad script and a trace.
#pragma once

#include <string>
#include <vector>

namespace harness {

struct Run {
  std::string dir;      // temporary folder holding everything below
  std::string root;     // dir + "/root": the console's "/"
  std::string run;      // dir + "/run": the working directory
  std::string trace;    // dir + "/trace"
  std::string pad;      // dir + "/pad"
  int status = -1;      // exit status of the last Start
  int timeoutMs = 120000;  // a Start taking longer hangs: killed, and the test fails
  std::string stderrText;
};

// A fresh temporary tree with an empty root and a run folder copied from the
// build's (font.dat, skin/, extdata.dat).
Run Make();
// Writes a file (and its folders) below root or anywhere (absolute host path).
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
void MakeDirs(const std::string& path);
// The probe files of a model: 3 F100, 12 F200, 0 none.
void SetModel(Run& r, int flags);
// Runs zentora with the pad script and returns the trace lines.
std::vector<std::string> Start(Run& r, const std::string& script, const std::vector<std::string>& extraEnv = {});
// Lines of the trace that start with prefix (e.g. "text\t", "save\t").
std::vector<std::string> Grep(const std::vector<std::string>& lines, const std::string& prefix);
// A trace field back to its bytes: \xNN (two hex digits) is the byte NN.
std::string Unescape(const std::string& field);
// Texts drawn at (x, y), in order.
std::vector<std::string> TextsAt(const std::vector<std::string>& lines, int x, int y);
void Remove(const Run& r);
// A w x h PNG filled with one colour (optionally a second colour in the
// top-left 8 x 8 corner), written without any image library.
void WritePng(const std::string& path, int w, int h, unsigned rgb, unsigned cornerRgb = 0xFFFFFFFFu);

}  // namespace harness
