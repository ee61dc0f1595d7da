#pragma once

#include <string>
#include <string_view>

#include "terminal/pixel_picture.h"

namespace rays {

// kitty's graphics protocol: pictures sent as pixels in APC strings
// (ESC _ G keys ; payload ESC \), which terminals without it drop unseen.
//
// The picture is one image of several frames, each frame one page scaled to
// the picture's size; showing a page already sent is one frame switch of a
// couple of dozen bytes.

// The image's number, the same in the query, which makes no image.
inline constexpr int KittyImageId = 31;

// A query the terminal answers with ESC _ G i=31 ; OK ESC \ where it shows
// such pictures; it stores nothing.
inline constexpr char KittyGraphicsQuery[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";

// Deletes the image, every frame and placement of it, and frees its data.
inline constexpr char KittyDeleteImage[] = "\x1b_Ga=d,d=I,i=31,q=2\x1b\\";

// The picture's pixels, 24-bit RGB row by row, compressed with zlib (the
// protocol's "o=z"): the pages are mostly black, and shrink a hundredfold.
std::string kittyPixels(const ScaledPicture& picture);

enum class KittyFrame {
    NewImage,  // the image and its first frame, placed at the cursor (which stays put)
    Add,       // a new frame after the last
    Replace,   // frame `number`'s pixels, anew
};

// Appends the commands that send one frame of `width` x `height` pixels,
// `pixels` being kittyPixels' bytes, in chunks of 4096 base64 characters.
// A new image is placed `offsetX`, `offsetY` pixels into the cursor's cell.
// Quiet: the terminal answers none of them.
void appendKittyFrame(std::string& out, KittyFrame kind, int number, int width, int height,
                      std::string_view pixels, int offsetX = 0, int offsetY = 0);

// Makes frame `number` (from 1) the one shown.
void appendKittyFrameSwitch(std::string& out, int number);

// Stops the terminal's own playback of the frames: which frame shows is the
// program's to say.
void appendKittyStopPlayback(std::string& out);

}  // namespace rays
