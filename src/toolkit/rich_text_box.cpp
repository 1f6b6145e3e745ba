#include "rich_text_box.h"

#include <QResizeEvent>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace toolkit {

namespace {

// Large enough that a listing's pieces cost little, small enough that moving them into the
// document never holds events up for long.
constexpr std::size_t kFlushSize = 64 * 1024;

// The text with every CR LF made one LF, as the document takes line breaks.
[[nodiscard]] QString DocumentText(std::string_view text) {
    QString converted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QChar* out = converted.data();
    const QChar* end = converted.constData() + converted.size();
    for (const QChar* in = converted.constData(); in != end; ++in) {
        if (*in == u'\r' && in + 1 != end && in[1] == u'\n') {
            continue;
        }
        *out++ = *in;
    }
    converted.truncate(out - converted.constData());
    return converted;
}

}  // namespace

RichTextBox::RichTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The listing is rewritten whole; an undo history of it would only hold memory.
    setUndoRedoEnabled(false);
    setTabChangesFocus(true);
}

void RichTextBox::SetText(std::string_view text) {
    Clear();
    Append(text);
    Flush(true);
}

std::string RichTextBox::Text() const {
    Flush(true);
    const QByteArray utf8 = toPlainText().toUtf8();
    const auto breaks = static_cast<std::size_t>(std::count(utf8.begin(), utf8.end(), '\n'));
    std::string text;
    text.reserve(static_cast<std::size_t>(utf8.size()) + breaks);
    for (const char c : utf8) {
        if (c == '\n') {
            text += '\r';
        }
        text += c;
    }
    return text;
}

void RichTextBox::SetTextStart(qreal pixels) {
    document()->setDocumentMargin(std::max<qreal>(0, pixels - frameWidth()));
}

void RichTextBox::Clear() {
    pending_.clear();
    pending_.shrink_to_fit();
    clear();
    end_ = QTextCursor(document());
}

void RichTextBox::Append(std::string_view text) {
    pending_ += text;
    if (isVisible()) {
        Flush(true);
    } else if (pending_.size() >= kFlushSize) {
        Flush(false);
    }
}

void RichTextBox::DropOpeningBreak() {
    Flush(true);
    const QTextBlock first = document()->firstBlock();
    if (first.length() == 1 && first.next().isValid()) {
        QTextCursor(document()).deleteChar();
    }
}

void RichTextBox::setVisible(bool visible) {
    if (visible) {
        Flush(true);
    }
    QPlainTextEdit::setVisible(visible);
}

void RichTextBox::resizeEvent(QResizeEvent* event) {
    // Lines never wrap here, so no width changes a line. Qt would still lay every line out anew
    // whenever the width changes, as it does when a scroll bar comes or goes or a box that was
    // resized while hidden is shown: for a long listing that holds the window up and keeps a
    // layout per line.
    QResizeEvent sameWidth(event->size(), QSize(event->size().width(), event->oldSize().height()));
    QPlainTextEdit::resizeEvent(&sameWidth);
}

void RichTextBox::Flush(bool whole) const {
    std::string_view ready(pending_);
    if (!whole && ready.ends_with('\r')) {
        ready.remove_suffix(1);
    }
    if (ready.empty()) {
        return;
    }
    if (end_.isNull() || end_.document() != document()) {
        end_ = QTextCursor(document());
    }
    end_.movePosition(QTextCursor::End);
    end_.insertText(DocumentText(ready));
    pending_.erase(0, ready.size());
}

}  // namespace toolkit
