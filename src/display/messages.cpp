// The bilingual message catalogue: Japanese records first, then English, one
// 60-byte zero-filled Shift-JIS record per message. The texts are written
// here in UTF-8 and converted at compile time.
#include "display/messages.h"

#include <string.h>

#include <array>

#include "display/sjis_literal.h"

namespace {

using Record = std::array<char, kMessageBytes>;
constexpr int kLanguages = 2;

template <size_t N>
constexpr Record R(const char (&utf8)[N]) {
  return sjis::Literal<kMessageBytes>(utf8);
}

constexpr Record kCatalogue[kLanguages][kMessageCount] = {
    {
        R("コピー"),
        R("移動"),
        R("貼り付け"),
        R("名前変更"),
        R("削除［ファイル／ＤＩＲ］"),
        R("ＤＩＲ作成"),
        R("ファイル"),
        R("[決定:B]"),
        R("[キャンセル:A]"),
        R("移動できません"),
        R("コピー中"),
        R("移動中"),
        R("変更できません"),
        R("キャンセルしました"),
        R("名前を変更しました"),
        R("削除しますか？[戻せません!!]"),
        R("削除しました"),
        R("削除できません"),
        R("作成できません"),
        R("作成しました"),
        R("お待ちください"),
        R("コピーできません"),
    },
    {
        R("ＣＯＰＹ"),
        R("ＭＯＶＥ"),
        R("ＰＡＳＴＥ"),
        R("ＲＥＮＡＭＥ"),
        R("ＤＥＬＥＴＥ［ＦＩＬＥ／ＤＩＲ］"),
        R("ＭＡＫＥ　ＤＩＲ"),
        R("FILE"),
        R("[OK:B]"),
        R("[CANCEL:A]"),
        R("CAN'T MOVE"),
        R("NOW COPYING"),
        R("NOW MOVING"),
        R("CAN'T RENAME"),
        R("CANCELED"),
        R("RENAMED"),
        R("DELETE ?[CAN'T UNDO !!]"),
        R("DELETED"),
        R("DELETE ERROR"),
        R("MAKE DIR ERROR"),
        R("MAKE DIR DONE"),
        R("PLEASE WAIT"),
        R("CAN'T COPY"),
    },
};
static_assert(sjis::Length(kCatalogue[1][MsgDelete]) == 32, "the longest record");

// The working copy the program reads; nothing writes into it after start-up.
char g_messages[kLanguages][kMessageCount][kMessageBytes];
static_assert(sizeof kCatalogue == sizeof g_messages, "records are packed");

}  // namespace

void InitMessages() { memcpy(g_messages, kCatalogue, sizeof g_messages); }

// Out-of-range values give an empty text rather than a read beside the table.
const char* Message(int language, int id) {
  if (language < 0 || language >= kLanguages || id < 0 || id >= kMessageCount) return "";
  return g_messages[language][id];
}
