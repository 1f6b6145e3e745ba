/*
 * Sets up Qt widgets as a form's controls and converts between the form's terms and Qt's: twips to
 * pixels for places, CR LF to single newlines for text. The up-down control keeps its number in
 * step with a line edit beside it, and its arrow buttons and the arrow keys both go through one
 * stepping method.
 */
#include "controls.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

#include "twips.h"

namespace toolkit {

void Place(QWidget* control, const char* name, int left, int top, int width, int height) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(TwipsRect(left, top, width, height));
}

void SetTabOrder(std::initializer_list<QWidget*> order) {
    const QWidget* previous = nullptr;
    for (QWidget* control : order) {
        // Qt links tab stops in pairs, so a, b, c becomes a to b, then b to c; the first has
        // nothing before it.
        if (previous != nullptr) {
            QWidget::setTabOrder(const_cast<QWidget*>(previous), control);
        }
        previous = control;
    }
}

CommandButton::CommandButton(QWidget* parent, const QString& caption)
    : QPushButton(caption, parent) {
    setAutoDefault(false);
    setDefault(false);
}

Label::Label(QWidget* parent, const QString& caption) : QLabel(caption, parent) {
    setFocusPolicy(Qt::NoFocus);
}

TextBox::TextBox(QWidget* parent, int maxLength) : QLineEdit(parent) {
    setMaxLength(maxLength);
}

RichTextBox::RichTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The listing is rewritten whole; an undo history of it would only hold memory.
    setUndoRedoEnabled(false);
    // Tab moves on to the next control instead of being typed into the text.
    setTabChangesFocus(true);
}

void RichTextBox::SetText(const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(lines);
}

QString RichTextBox::Text() const {
    // Qt separates lines with a single newline, so the CR LF that SetText took out is put back
    // here.
    return toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void RichTextBox::SetTextStart(qreal pixels) {
    // The frame already takes up part of the distance: 5 pixels with a frame of 1 leaves a margin
    // of 4. The margin applies to all four sides of the document.
    document()->setDocumentMargin(std::max<qreal>(0, pixels - frameWidth()));
}

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int ListBox::SelectedIndex() const {
    // Asks for the selection, not the current row, since a row can be current without being
    // selected.
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.front());
}

QString ListBox::RowText(int index) const {
    const QListWidgetItem* row = item(index);
    // Qt gives null for an index outside the list, which becomes an empty text here.
    return row != nullptr ? row->text() : QString();
}

UpDown::UpDown(QWidget* parent, QLineEdit* buddy, Range range)
    : QWidget(parent),
      buddy_(buddy),
      range_(range),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
    // A plain QWidget takes no focus by default, and without it the arrow keys would not reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    auto* arrows = new QVBoxLayout(this);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    for (auto [arrow, type, direction] :
         {std::tuple{up_, Qt::UpArrow, 1}, std::tuple{down_, Qt::DownArrow, -1}}) {
        arrow->setArrowType(type);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        arrows->addWidget(arrow);
        // Direction is captured by value because the lambda outlives the loop.
        connect(arrow, &QToolButton::clicked, this,
                [this, direction = direction] { Step(direction); });
    }
}

void UpDown::Step(int direction) {
    // Steps from the number the box shows, so that a typed count is stepped on from.
    bool isNumber = false;
    const int shown = buddy_->text().toInt(&isNumber);
    // Text that is no int, an empty box included, steps from the last value kept.
    const std::int64_t from = isNumber ? shown : range_.value;
    // Added in 64 bits so that a number near the int limit cannot overflow before it is clamped.
    // With a highest of 100 and a step of 16, 95 goes to 111 and ends at 100.
    const std::int64_t to = std::clamp<std::int64_t>(from + std::int64_t{direction} * range_.step,
                                                     range_.lowest, range_.highest);
    range_.value = static_cast<int>(to);
    buddy_->setText(QString::number(range_.value));
}

void UpDown::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        Step(event->key() == Qt::Key_Up ? 1 : -1);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace toolkit
