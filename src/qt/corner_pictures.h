#pragma once
// The four small pictures above the smoothing boxes, each showing the corner that its box
// smooths as a black L on white.

#include <QImage>

#include "qt/window_layout.h"

namespace pcb::qt {

// 21 x 20 for the bottom-right and top-left corners, 20 x 21 for the other two.
QImage DrawCornerPicture(CornerPicture corner);

}  // namespace pcb::qt
