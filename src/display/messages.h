// The bilingual message catalogue of the filer.
#pragma once

enum MessageId {
  MsgCopy = 0,
  MsgMove = 1,
  MsgPaste = 2,
  MsgRename = 3,
  MsgDelete = 4,
  MsgMakeDir = 5,
  MsgFile = 6,
  MsgOkKey = 7,
  MsgCancelKey = 8,
  MsgCantMove = 9,
  MsgNowCopying = 10,
  MsgNowMoving = 11,
  MsgCantRename = 12,
  MsgCanceled = 13,
  MsgRenamed = 14,
  MsgDeleteAsk = 15,
  MsgDeleted = 16,
  MsgDeleteError = 17,
  MsgMakeDirError = 18,
  MsgMakeDirDone = 19,
  MsgPleaseWait = 20,
  MsgCantCopy = 21
};
const int kMessageCount = 22;
const int kMessageBytes = 60;

// Copies the catalogue into the working copy that Message reads.
void InitMessages();
// The Shift-JIS text of (language 0/1, id).
const char* Message(int language, int id);
