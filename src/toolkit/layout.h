#pragma once

namespace toolkit {

// Where a control stands: its name, its rectangle in twips from the top left corner of the
// window's client area, and its place in the order the focus follows.
struct Place {
    const char* name;
    int left;
    int top;
    int width;
    int height;
    int tabIndex;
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

}  // namespace toolkit
