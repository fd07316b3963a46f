// The viewer's keys are listed once (src/viewer/view_keys.cpp): the card's
// readme and the README hold the blocks made from that table, and the help
// screens name every button of their view.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "display/sjis.h"
#include "viewer/picture_texts.h"
#include "viewer/view_keys.h"
#include "viewer/view_texts.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

const char* const kViewNames[] = {"text", "picture", "both"};

// The card's block: a heading per view, then "  BUTTON  what it does".
std::string CardBlock() {
  static const char* const kHeadings[] = {"  Texts:\n", "  Pictures:\n", "  Both:\n"};
  std::string out = "Viewer keys (view.elf)\n";
  for (int view = kKeysText; view <= kKeysBoth; ++view) {
    out += kHeadings[view];
    for (int i = 0; i < kViewKeyCount; ++i) {
      if (kViewKeys[i].view != view) continue;
      char line[200];
      snprintf(line, sizeof line, "  %-22s%s\n", kViewKeys[i].button, kViewKeys[i].action);
      out += line;
    }
  }
  return out;
}

// The README's section: a table of every key.
std::string ReadmeBlock() {
  std::string out = "### The viewer's keys\n\n| View | Button | Key | What it does |\n|---|---|---|---|\n";
  for (int i = 0; i < kViewKeyCount; ++i) {
    const ViewKey& k = kViewKeys[i];
    out += std::string("| ") + kViewNames[k.view] + " | " + k.button + " | " + k.key + " | " + k.action + " |\n";
  }
  return out;
}

TEST(ViewKeys, CardReadmeHoldsTheTable) {
  std::string card = ReadFile(std::string(ZENTORA_SOURCE_DIR) + "/docs/card-readme.txt");
  std::string block = CardBlock();
  EXPECT_NE(card.find(block), std::string::npos) << "docs/card-readme.txt should hold:\n" << block;
}

TEST(ViewKeys, ReadmeHoldsTheTable) {
  std::string readme = ReadFile(std::string(ZENTORA_SOURCE_DIR) + "/README.md");
  std::string block = ReadmeBlock();
  EXPECT_NE(readme.find(block), std::string::npos) << "README.md should hold:\n" << block;
}

// A help box's lines as UTF-8 with the full-width letters, colon, slash and
// plus made ASCII, so the buttons read as in the table.
std::string HelpText(const char (*lines)[41], int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    char utf8[200];
    SjisToUtf8(lines[i], utf8, sizeof utf8);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    for (size_t j = 0; p[j] != 0;) {
      // U+FF01..U+FF5E: EF BC 81 .. EF BD 9E
      if (p[j] == 0xEF && (p[j + 1] == 0xBC || p[j + 1] == 0xBD) && p[j + 2] != 0) {
        unsigned cp = 0xF000 | (p[j + 1] & 0x3F) << 6 | (p[j + 2] & 0x3F);
        if (cp >= 0xFF01 && cp <= 0xFF5E) {
          out += static_cast<char>(cp - 0xFF01 + 0x21);
          j += 3;
          continue;
        }
      }
      out += static_cast<char>(p[j++]);
    }
    out += '\n';
  }
  return out;
}

// What the help box shows for a button of the table ("" for Help itself).
std::string HelpToken(const std::string& button) {
  if (button == "Up / Down") return "\u2191\u2193:";
  if (button == "Left / Right") return "\u2190\u2192:";
  if (button == "arrows") return "\u2191\u2193\u2190\u2192:";
  if (button == "SELECT + Up / Down") return "SELECT+\u2191\u2193:";
  if (button == "SELECT + Left / Right") return "SELECT+\u2190\u2192:";
  if (button == "SELECT + B") return "SELECT+B:";
  if (button == "A, START") return "START:";
  if (button.compare(0, 4, "Help") == 0) return "";
  return button + ":";
}

TEST(ViewKeys, HelpScreensNameEveryButton) {
  struct Box {
    const char* name;
    int view;
    const char (*lines)[41];
    int count;
  };
  const Box boxes[] = {
      {"text ja", kKeysText, viewtexts::TextHelpJa, viewtexts::kTextHelpJaCount},
      {"text en", kKeysText, viewtexts::TextHelpEn, viewtexts::kTextHelpEnCount},
      {"picture ja", kKeysPicture, picturetexts::PictureHelpJa, picturetexts::kPictureHelpJaCount},
      {"picture en", kKeysPicture, picturetexts::PictureHelpEn, picturetexts::kPictureHelpEnCount},
  };
  for (const Box& b : boxes) {
    std::string text = HelpText(b.lines, b.count);
    for (int i = 0; i < kViewKeyCount; ++i) {
      if (kViewKeys[i].view != b.view && kViewKeys[i].view != kKeysBoth) continue;
      std::string token = HelpToken(kViewKeys[i].button);
      EXPECT_NE(text.find(token), std::string::npos) << b.name << " help lacks " << token << ":\n" << text;
    }
  }
}

}  // namespace
