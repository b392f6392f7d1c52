// Where the 640 x 480 picture lies in the drawable: stretched over all of it, or in the largest
// centred 4:3 rectangle with black bars around it. The scissor test is on exactly while bars exist.
#pragma once

struct PictureRect {
    int x = 0;  // window pixels, from the bottom left as OpenGL counts
    int y = 0;
    int width = 0;
    int height = 0;
};

// The picture's rectangle in a drawable of the given size.
PictureRect pictureRect(int drawableWidth, int drawableHeight, bool keepAspect);

// Points the viewport at the rectangle; confines drawing to it when it leaves bars in the drawable.
void applyPictureRect(const PictureRect& picture, int drawableWidth, int drawableHeight);

// Clears the bars around the picture to black (nothing to do without bars) and leaves the clear
// colour black. Every frame begins with it, as a swap leaves the back buffer undefined.
void clearBars();
