#ifndef MEADOW_TESTS_SPRITE_DISPLAYFORMATSEAM_H
#define MEADOW_TESTS_SPRITE_DISPLAYFORMATSEAM_H

// A program linked with DisplayFormatSeam.cpp has its own SDL_DisplayFormat (a link seam): it
// converts with SDL's own, except for one call chosen beforehand, which answers null with SDL's
// error set to "Out of memory", as when SDL cannot allocate the converted surface.

// The call, counted from now, that fails: 1 for the next one; 0 for none.
void failDisplayFormatCall(int call);

#endif
