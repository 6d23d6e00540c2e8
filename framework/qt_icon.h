#pragma once
// The Qt icon of a context's Icon: the desktop theme's icon of that name where the theme has one (the
// program is installed), else the built-in pixels.

#include <QIcon>

#include "framework/context.h"

namespace framework {

[[nodiscard]] QIcon qt_icon(const Icon& icon);

}  // namespace framework
