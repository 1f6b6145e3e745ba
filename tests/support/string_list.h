/*
 * Collects rows written through the TextList interface in order, so that they can be compared
 * afterwards.
 */
#pragma once

#include <string>
#include <vector>

#include "text_list.h"

namespace testsupport {

struct StringList final : ProcessOperation::TextList {
    std::vector<std::string> rows;
    void Clear() override { rows.clear(); }
    void Append(const std::string& row) override { rows.push_back(row); }
};

}  // namespace testsupport
