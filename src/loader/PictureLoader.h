#ifndef MEADOW_LOADER_PICTURELOADER_H
#define MEADOW_LOADER_PICTURELOADER_H

#include <SDL.h>

#include "FailLoad.h"

// Which decoder reads a picture: SDL's own BMP loader, or SDL_image for any format it knows.
enum class PictureFormat { WindowsBitmap, AnyImage };

// The one place where the game loads a picture: decodes the file, converts it to the display
// format and frees the decoded copy. The caller owns the result. A file that cannot be read or
// converted ends the game through failLoad, so the result is never null; so does one whose header
// claims more than 4096 pixels on a side, and for AnyImage one that is neither BMP nor JPEG.
SDL_Surface *loadPicture(const char *file, PictureFormat format);

#endif
