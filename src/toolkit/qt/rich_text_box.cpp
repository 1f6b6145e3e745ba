#include "rich_text_box.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <string>

#include "qt/key_hook_filter.h"
#include "qt/native.h"

namespace toolkit {

namespace qt {

namespace {

// Large enough that a listing's pieces cost little, small enough that moving them into the
// document never holds events up for long.
constexpr std::size_t kFlushSize = 64 * 1024;

// The text with every CR LF made one LF, as the document takes line breaks.
[[nodiscard]] QString DocumentText(std::string_view text) {
    QString converted = FromUtf8(text);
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

// The listing box. Pieces written while it is hidden are gathered and go into its document a
// few thousand characters at a time, through a cursor kept at the end, so that the many small
// pieces of a listing cost little and showing the box sets nothing anew.
class ListingEdit final : public QPlainTextEdit {
public:
    ListingEdit() {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The listing is rewritten whole; an undo history of it would only hold memory.
        setUndoRedoEnabled(false);
        setTabChangesFocus(true);
    }

    void Clear() {
        pending_.clear();
        pending_.shrink_to_fit();
        clear();
        end_ = QTextCursor(document());
    }

    void Append(std::string_view text) {
        pending_ += text;
        if (isVisible()) {
            Flush(true);
        } else if (pending_.size() >= kFlushSize) {
            Flush(false);
        }
    }

    void DropOpeningBreak() {
        Flush(true);
        const QTextBlock first = document()->firstBlock();
        if (first.length() == 1 && first.next().isValid()) {
            QTextCursor(document()).deleteChar();
        }
    }

    // Moves whatever is gathered into the document.
    void TakeGathered() const { Flush(true); }

    [[nodiscard]] std::string Text() const {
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

    void setVisible(bool visible) override {
        if (visible) {
            Flush(true);
        }
        QPlainTextEdit::setVisible(visible);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        // Lines never wrap here, so no width changes a line. Qt would still lay every line out
        // anew whenever the width changes, as it does when a scroll bar comes or goes or a box
        // that was resized while hidden is shown: for a long listing that holds the window up
        // and keeps a layout per line.
        QResizeEvent sameWidth(event->size(),
                               QSize(event->size().width(), event->oldSize().height()));
        QPlainTextEdit::resizeEvent(&sameWidth);
    }

private:
    // Moves the gathered pieces into the document; unless `whole`, a CR at their end waits for
    // the LF that the next piece may begin with.
    void Flush(bool whole) const {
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

    // Flushing changes how the text is held, not the text.
    mutable std::string pending_;
    mutable QTextCursor end_;
};

ListingEdit& Listing(const Control& control) {
    return static_cast<ListingEdit&>(*WidgetOf(control));
}

}  // namespace

}  // namespace qt

RichTextBox::RichTextBox(Window& window, const Place& place, const Font& font)
    : Control(window, place, qt::Adopt(window, place, new qt::ListingEdit)) {
    SetFont(font);
}

void RichTextBox::SetText(std::string_view text) {
    Clear();
    Append(text);
    qt::Listing(*this).TakeGathered();
}

std::string RichTextBox::Text() const {
    return qt::Listing(*this).Text();
}

void RichTextBox::SetKeyHook(KeyHook hook) {
    qt::KeyHookFilter::Install(&qt::Listing(*this), std::move(hook));
}

void RichTextBox::Clear() {
    qt::Listing(*this).Clear();
}

void RichTextBox::Append(std::string_view text) {
    qt::Listing(*this).Append(text);
}

void RichTextBox::DropOpeningBreak() {
    qt::Listing(*this).DropOpeningBreak();
}

int RichTextBox::LineCount() const {
    qt::Listing(*this).TakeGathered();
    return qt::Listing(*this).document()->blockCount();
}

void RichTextBox::SetTextStart(double pixels) {
    qt::ListingEdit& box = qt::Listing(*this);
    box.document()->setDocumentMargin(std::max<qreal>(0, pixels - box.frameWidth()));
}

double RichTextBox::CharWidthPixels() const {
    return QFontMetricsF(qt::Listing(*this).font()).horizontalAdvance(QLatin1Char('0'));
}

}  // namespace toolkit
