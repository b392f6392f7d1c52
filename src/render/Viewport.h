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

// The bars, then the picture to the colour (alpha 0) and the depth buffer: how a backend clears.
void clearPicture(float r, float g, float b);

// Window pixels per unit of the 640 x 480 virtual space across and down, as the viewport places the
// picture now; left as they are while no viewport is set.
void viewportPixelScale(float& across, float& down);
