#pragma once

#include <QPlainTextEdit>
#include <QTextCursor>

#include <string>
#include <string_view>

#include "key_hook.h"

namespace toolkit {

// A multi-line box of plain text that scrolls and does not wrap. Text goes in and out as UTF-8,
// its lines joined by CR LF.
class RichTextBox final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit RichTextBox(QWidget* parent);
    void SetKeyHook(KeyHook hook) { KeyHookFilter::Install(this, std::move(hook)); }
    void SetText(std::string_view text);
    // The whole text as the user would select and copy it.
    [[nodiscard]] std::string Text() const;
    // Lets the text begin `pixels` to the right of the box's left edge, border included.
    void SetTextStart(qreal pixels);

    // Writing at the end, a piece at a time. While the box is hidden the pieces are gathered
    // and go into its document a few thousand characters at a time, so that the many small
    // pieces of a listing cost little and showing the box costs no setting of its whole text.
    // A piece holds whole characters.
    void Clear();
    void Append(std::string_view text);
    // Removes the line break at the very start of the text, if there is one.
    void DropOpeningBreak();

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Moves the gathered pieces into the document; unless `whole`, a CR at their end waits for
    // the LF that the next piece may begin with.
    void Flush(bool whole) const;

    // Flushing changes how the text is held, not the text.
    mutable std::string pending_;
    mutable QTextCursor end_;
};

}  // namespace toolkit
