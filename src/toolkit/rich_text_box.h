#pragma once

#include <QPlainTextEdit>

#include "key_hook.h"

namespace toolkit {

// A multi-line box of plain text that scrolls and does not wrap. Its text joins lines with CR LF.
class RichTextBox final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit RichTextBox(QWidget* parent);
    void SetKeyHook(KeyHook hook) { KeyHookFilter::Install(this, std::move(hook)); }
    // Taken by value: a listing handed over whole has its line breaks converted in place.
    void SetText(QString text);
    [[nodiscard]] QString Text() const;
    // Lets the text begin `pixels` to the right of the box's left edge, border included.
    void SetTextStart(qreal pixels);
};

}  // namespace toolkit
