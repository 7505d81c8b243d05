#pragma once
// Greying a picture, as tool buttons show a disabled picture.

#include <QImage>

// Blends every colour of the picture towards its grey value g = 0.3 red + 0.59 green + 0.11 blue
// by amount (0 to 255): each channel c becomes round(c / 256 * (255 - amount)) + round(g / 256 *
// (amount + 1)), so 255 gives pure grey and 0 leaves the colours nearly as they are. A palette
// picture has its palette blended; a grey picture stays as it is; alpha is kept.
void GrayPng(QImage& picture, int amount);
