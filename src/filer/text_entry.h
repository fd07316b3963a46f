// Typing a name with the direction pad.
#pragma once

const int kNameBuf = 30;
const int kNamePositions = 25;

// Fills buf (kNameBuf bytes): the accepted name, "" for none, "/" for cancel.
void EditName(int anchor, char* buf, int language);
