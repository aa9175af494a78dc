#pragma once
// The program's own pictures, drawn in code so that no image file has to travel with it: the
// window icon (a small satellite) and the about window's greyscale picture of a cubesat over
// the Earth's limb.

#include <QIcon>
#include <QPixmap>

namespace ui {

QIcon AppIcon();

// A greyscale picture of `width` x `height` pixels.
QPixmap CubesatPicture(int width, int height);

}  // namespace ui
