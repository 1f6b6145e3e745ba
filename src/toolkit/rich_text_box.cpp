#include "rich_text_box.h"

#include <QTextDocument>

#include <algorithm>

namespace toolkit {

RichTextBox::RichTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The listing is rewritten whole; an undo history of it would only hold memory.
    setUndoRedoEnabled(false);
    setTabChangesFocus(true);
}

void RichTextBox::SetText(QString text) {
    setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QString RichTextBox::Text() const {
    return toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void RichTextBox::SetTextStart(qreal pixels) {
    document()->setDocumentMargin(std::max<qreal>(0, pixels - frameWidth()));
}

}  // namespace toolkit
