#include "program.h"

#include <cstdio>
#include <cstdlib>

namespace toolkit {

void EndProgram() {
    // No destructor runs and no window is asked first: the program has nothing to save.
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace toolkit
