#pragma once

#include <memory>

#include "frm_process_select.h"

namespace app {

// All the program does at start: create and show the process selection window.
[[nodiscard]] std::unique_ptr<selection::frmProcessSelect> Start();

}  // namespace app
