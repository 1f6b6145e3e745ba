#include "program.h"

#include <cstdio>
#include <cstdlib>

#include "backend.h"

namespace toolkit {

void EndProgram() {
    // No destructor runs and no window is asked first: the program has nothing to save. Only a
    // copy that the clipboard would ask for later is made now, or it would be lost.
    backend::HandOverClipboard();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace toolkit
