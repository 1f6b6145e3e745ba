#pragma once

#include <QLineEdit>

#include "key_hook.h"

namespace toolkit {

// A single-line text box with a maximum length and, where set, a per-character key hook.
class TextBox final : public QLineEdit {
    Q_OBJECT

public:
    TextBox(QWidget* parent, int maxLength);
    void SetKeyHook(KeyHook hook) { KeyHookFilter::Install(this, std::move(hook)); }
};

}  // namespace toolkit
