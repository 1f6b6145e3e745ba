#pragma once

// The controls the windows are built of, placed in twips.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <initializer_list>

#include "key_hook.h"

class QToolButton;

namespace toolkit {

// Names the control (also as its Qt object name) and places it in the parent's client area.
void Place(QWidget* control, const char* name, int left, int top, int width, int height);

// The focus follows the controls in this order; labels and hidden controls are passed over.
void SetTabOrder(std::initializer_list<QWidget*> order);

class CommandButton final : public QPushButton {
    Q_OBJECT

public:
    CommandButton(QWidget* parent, const QString& caption);
};

class Label final : public QLabel {
    Q_OBJECT

public:
    Label(QWidget* parent, const QString& caption);
};

// A single-line text box with a maximum length and, where set, a per-character key hook.
class TextBox final : public QLineEdit {
    Q_OBJECT

public:
    TextBox(QWidget* parent, int maxLength);
    void SetKeyHook(KeyHook hook) { KeyHookFilter::Install(this, std::move(hook)); }
};

// A multi-line box of plain text that scrolls and does not wrap. Its text joins lines with CR LF.
class RichTextBox final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit RichTextBox(QWidget* parent);
    void SetKeyHook(KeyHook hook) { KeyHookFilter::Install(this, std::move(hook)); }
    void SetText(const QString& text);
    [[nodiscard]] QString Text() const;
    // Lets the text begin `pixels` to the right of the box's left edge, border included.
    void SetTextStart(qreal pixels);
};

// A list box that keeps its rows in the order they were appended.
class ListBox final : public QListWidget {
    Q_OBJECT

public:
    explicit ListBox(QWidget* parent);
    void Append(const QString& row) { addItem(row); }
    // The selected row, counted from 0; -1 when no row is selected.
    [[nodiscard]] int SelectedIndex() const;
    // The text of row `index`; empty for a row that is not there.
    [[nodiscard]] QString RowText(int index) const;
};

// Up and down arrows that step the number in a text box and write it back as decimal text.
class UpDown final : public QWidget {
    Q_OBJECT

public:
    struct Range {
        int lowest;
        int highest;
        int step;
        int value;
    };
    UpDown(QWidget* parent, QLineEdit* buddy, Range range);

    // One click on the up (+1) or down (-1) arrow.
    void Step(int direction);
    [[nodiscard]] QToolButton* upArrow() const { return up_; }
    [[nodiscard]] QToolButton* downArrow() const { return down_; }
    [[nodiscard]] int value() const { return range_.value; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* buddy_;
    Range range_;
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace toolkit
