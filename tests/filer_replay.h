// Reading filer pages back out of a replay's trace: each full redraw starts
// with the path line at (10, 24); its rows are the texts at x 12, 30 and 250.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace filer_replay {

struct Row {
  std::string mark, name, size;
};

struct Page {
  std::string path;           // the path line
  std::map<int, Row> rows;    // by y
  int cursorY = -1;           // the last ">" drawn before the page's flip
  std::string status;         // text at (10, 228), if any was drawn
  size_t line = 0;            // index of the path line in the trace
};

inline std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t tab = s.find('\t', start);
    out.push_back(s.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

inline int RowY(int row) { return 36 + 12 * row; }

// Every full redraw of the filer page, in order.
inline std::vector<Page> Pages(const std::vector<std::string>& lines) {
  std::vector<Page> pages;
  bool open = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string> f = Split(lines[i]);
    if (f[0] == "flip") {
      open = false;
      continue;
    }
    if (f[0] != "text" || f.size() < 4) continue;
    int x = std::stoi(f[1]), y = std::stoi(f[2]);
    const std::string& t = f[3];
    if (x == 10 && y == 24) {
      pages.push_back(Page());
      pages.back().path = t;
      pages.back().line = i;
      open = true;
      continue;
    }
    if (!open) continue;
    Page& p = pages.back();
    // List rows only: the title row (the title at x 30) is not a row.
    bool listRow = y >= RowY(0) && y < RowY(16);
    if (listRow && x == 12) p.rows[y].mark = t;
    else if (listRow && x == 30) p.rows[y].name = t;
    else if (listRow && x == 250) p.rows[y].size = t;
    else if (x == 0 && t == ">") p.cursorY = y;
    else if (x == 10 && y == 228) p.status = t;
  }
  return pages;
}

// y of the last ">" drawn at x 0: where the cursor is.
inline int CursorY(const std::vector<std::string>& lines) {
  int y = -1;
  for (const std::string& l : harness::Grep(lines, "text\t0\t")) {
    std::vector<std::string> f = Split(l);
    if (f.size() >= 4 && f[3] == ">") y = std::stoi(f[2]);
  }
  return y;
}

// Whether the trace shows path deleted: unlinked under its own name, or
// under the name it was renamed to last (a move puts its source aside first).
inline bool Deleted(const std::vector<std::string>& lines, const std::string& path) {
  std::string name = path;
  for (const std::string& l : lines) {
    std::vector<std::string> f = Split(l);
    if (f[0] == "rename" && f.size() == 3 && harness::Unescape(f[1]) == name) name = harness::Unescape(f[2]);
    if (f[0] == "unlink" && f.size() == 2 && harness::Unescape(f[1]) == name) return true;
  }
  return false;
}

}  // namespace filer_replay
