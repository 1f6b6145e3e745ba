#pragma once

#include <initializer_list>

namespace toolkit {

class Control;

// Where a control stands: its name, and its rectangle in twips from the top left corner of the
// window's client area.
struct Place {
    const char* name;
    int left;
    int top;
    int width;
    int height;
};

enum class Pitch { Fixed, Variable };

// A Japanese face (character set 128, Shift-JIS), normal weight, plain. Where the face is
// missing, a face of the same pitch that covers Japanese stands in, so two controls that ask
// for the same face and size still share one font.
struct Font {
    const char* face;  // UTF-8
    double points;
    Pitch pitch;
};

// The focus follows the controls in this order; labels and hidden controls are passed over.
void SetTabOrder(std::initializer_list<Control*> order);

}  // namespace toolkit
