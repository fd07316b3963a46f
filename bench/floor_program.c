/* The floor under ZENTORA's start-up: an SDL 1.2 program that opens the same
 * screen (320 x 240, 16 bits, a software surface, video and joystick) and
 * presents one frame, then ends. bench/press_cost counts it the way it
 * counts ZENTORA, on x86 and on ARM. */
#include <SDL/SDL.h>

int main(int argc, char **argv) {
  SDL_Surface *screen;
  (void)argc;
  (void)argv;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) return 1;
  screen = SDL_SetVideoMode(320, 240, 16, 0);
  if (screen == NULL) return 1;
  SDL_ShowCursor(0);
  SDL_Flip(screen);
  SDL_Quit();
  return 0;
}
