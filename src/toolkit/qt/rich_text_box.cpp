#include "rich_text_box.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

#include "fonts.h"
#include "key_hook_filter.h"
#include "native.h"

namespace toolkit {

namespace qt {

namespace {

// The listing box: while it is filled it holds the text it is given, and takes it whole when
// it is shown again.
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

    void SetText(QString text) {
        filling_ = false;
        pending_.clear();
        setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    [[nodiscard]] QString Text() const {
        if (filling_) {
            return pending_;
        }
        return toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }

    void Clear() {
        clear();
        pending_.clear();
        filling_ = true;
    }
    void Append(std::string_view text) {
        filling_ = true;
        pending_.append(QLatin1String(text.data(), static_cast<qsizetype>(text.size())));
    }
    void DropOpeningBreak() {
        if (filling_) {
            if (pending_.startsWith(QLatin1String("\r\n"))) {
                pending_.remove(0, 2);
            }
            return;
        }
        QTextCursor start(document());
        if (document()->blockCount() > 1 && document()->firstBlock().length() == 1) {
            start.deleteChar();
        }
    }

protected:
    void showEvent(QShowEvent* event) override {
        if (filling_) {
            SetText(std::exchange(pending_, QString()));
        }
        QPlainTextEdit::showEvent(event);
    }

private:
    QString pending_;
    bool filling_ = false;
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
    qt::Listing(*this).SetText(qt::FromUtf8(text));
}

std::string RichTextBox::Text() const {
    return qt::Listing(*this).Text().toStdString();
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
