// Skins: PNG images in ./skin, one of them the Wallpaper.
#pragma once

const int kSkinSlots = 50;
const int kSkinMax = 49;

// Loads skin index (or a random one for SkinAny); returns the index loaded.
int ChooseSkin(int index);
