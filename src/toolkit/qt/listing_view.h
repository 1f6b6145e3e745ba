#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "line_layout.h"
#include "listing_model.h"

class QMimeData;

namespace toolkit::qt {

// The listing box on Qt: it paints the lines in sight from the listing model and hands the
// model the user's keys, clicks and clipboard; the model holds the text and its rules.
class ListingView final : public QAbstractScrollArea {
    Q_OBJECT

public:
    using Position = listing::ListingModel::Position;

    ListingView();
    ~ListingView() override;
    ListingView(const ListingView&) = delete;
    ListingView& operator=(const ListingView&) = delete;

    [[nodiscard]] const listing::ListingModel& model() const { return model_; }

    // The program's own changes.
    void SetText(std::string_view text);
    void Clear();
    void Append(std::string_view text);
    void DropOpeningBreak();
    void BeginDump(std::string_view hex, std::uint64_t startAddress, int addressDigits);
    void SetDumpWritten(std::size_t bytes);
    // Back to what the hidden box showed before it was emptied.
    void Revert();
    // Lets go of the text and of what was kept of it, the box being about to go.
    void Release();
    // What this process can still allocate, asked before a paste.
    void SetMemoryRoom(std::function<std::uint64_t()> room) { room_ = std::move(room); }

    // Lets the text begin `pixels` from the box's outer left edge.
    void SetTextStart(double pixels);
    [[nodiscard]] double CharWidth() const;

    // Where a position is drawn, and the position nearest to a point, in the viewport.
    [[nodiscard]] QRectF CharacterRect(Position position) const;
    [[nodiscard]] Position PositionAt(QPointF point) const;
    // Selects [anchor, caret) as the user would, and shows the caret.
    void SelectAndShow(Position anchor, Position caret);
    void ScrollToShow(Position position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Command { Undo, Cut, Copy, Paste, Delete, SelectAll };

    [[nodiscard]] int LineHeight() const;
    [[nodiscard]] std::size_t LinesInSight() const;
    [[nodiscard]] std::size_t TopLine() const;
    [[nodiscard]] listing::LineLayout Layout(std::u16string_view line) const;
    [[nodiscard]] double XOf(std::size_t line, std::size_t column) const;
    void UpdateScrollBars();
    // After the text, the caret or the selection changed: repaint, tell assistive technology,
    // and for the user's own changes bring the caret into sight.
    void Changed(bool byUser);
    // Tells assistive technology that `removed` units at `at` gave way to `inserted` others;
    // `removedText` is what went, where it is known.
    void TextChanged(Position at, std::size_t removed, std::size_t inserted,
                     const QString& removedText = {});
    void TellUntold();
    void CaretMoved();
    void Edit(std::u16string_view text);
    void Run(Command command);
    [[nodiscard]] bool Can(Command command) const;
    void Paste(const QMimeData* source);
    void OfferSelection();
    bool Motion(const QKeyEvent& key);
    void DragTo(QPointF point);
    void DragOn();
    void EndDrag();
    // Where the menu opens from the keyboard, on the screen.
    [[nodiscard]] QPoint KeyboardMenuPoint() const;
    void ShowMenu(QPoint at);
    void RestartBlink();

    listing::ListingModel model_;
    double leftMargin_ = 4;
    double topMargin_ = 4;
    bool caretShown_ = true;
    QBasicTimer blink_;
    QBasicTimer autoScroll_;
    bool dragging_ = false;
    QPointF dragPoint_;
    // What assistive technology was last told: the text's size, the caret and the anchor, and
    // whether changes made while the box was hidden are still to be told.
    std::size_t toldSize_ = 0;
    bool untold_ = false;
    Position toldCaret_ = 0;
    Position toldAnchor_ = 0;
    std::function<std::uint64_t()> room_;
};

}  // namespace toolkit::qt
