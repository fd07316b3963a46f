// Filer mode: the screen ZENTORA shows for most of its life.
#pragma once

[[noreturn]] void BrowseLoop();
