#include "qt/corner_pictures.h"

#include <algorithm>

#include <QColor>

namespace pcb::qt {
namespace {

constexpr int kBarThickness = 4;

}  // namespace

QImage DrawCornerPicture(CornerPicture corner) {
  const bool wide = corner == CornerPicture::BottomRight || corner == CornerPicture::TopLeft;
  const int width = wide ? 21 : 20;
  const int height = wide ? 20 : 21;
  const bool alongBottom = corner == CornerPicture::BottomRight || corner == CornerPicture::BottomLeft;
  const bool alongRight = corner == CornerPicture::BottomRight || corner == CornerPicture::TopRight;

  // Distance of a pixel from the two sides the bar runs along: the bar covers the first
  // kBarThickness pixels from either side, the grey edge the one pixel after that.
  auto fromHorizontalSide = [&](int y) { return alongBottom ? height - 1 - y : y; };
  auto fromVerticalSide = [&](int x) { return alongRight ? width - 1 - x : x; };

  QImage image(width, height, QImage::Format_RGB32);
  const QRgb white = qRgb(255, 255, 255);
  const QRgb black = qRgb(0, 0, 0);
  const QRgb grey = qRgb(128, 128, 128);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int distance = std::min(fromHorizontalSide(y), fromVerticalSide(x));
      QRgb colour = white;
      if (distance < kBarThickness) {
        colour = black;
      } else if (distance == kBarThickness) {
        colour = grey;
      }
      image.setPixel(x, y, colour);
    }
  }
  return image;
}

}  // namespace pcb::qt
