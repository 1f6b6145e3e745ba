/*
 * Turns a toolkit font description into a Qt font with fallbacks.
 */
#pragma once

#include <QFont>

#include "layout.h"

namespace toolkit::qt {

[[nodiscard]] QFont JapaneseFont(const Font& font);

}  // namespace toolkit::qt
