#pragma once

#include <string>

namespace ProcessOperation {

// An ordered list of texts that is only ever cleared or appended to, such as a list box.
class TextList {
public:
    virtual ~TextList() = default;
    virtual void Clear() = 0;
    virtual void Append(const std::string& row) = 0;
};

}  // namespace ProcessOperation
