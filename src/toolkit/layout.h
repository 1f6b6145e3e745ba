#pragma once

#include <QWidget>

#include <initializer_list>

namespace toolkit {

// Names the control (also as its Qt object name) and places it in the parent's client area.
void Place(QWidget* control, const char* name, int left, int top, int width, int height);

// The focus follows the controls in this order; labels and hidden controls are passed over.
void SetTabOrder(std::initializer_list<QWidget*> order);

}  // namespace toolkit
