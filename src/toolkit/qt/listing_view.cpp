/*
 * Shows and edits the text of a listing model in a scroll area: keys, mouse, menu and clipboard
 * become calls on the model, and painting lays out just the lines it needs. A change takes a fixed
 * path: the model changes first, TextChanged tells assistive technology what went and what came,
 * and Changed refreshes scroll bars, blinking and display and reports the caret. The vertical
 * scroll bar counts lines and the horizontal one pixels, and every place on screen is worked out
 * from their values. While the box is hidden both steps hold back, and showEvent catches up in one
 * go.
 */
#include "qt/listing_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <memory>

#include "pointer_rules.h"
#include "qt/clipboard_text.h"
#include "qt/listing_accessible.h"

namespace toolkit::qt {

namespace {

using Motion = listing::ListingModel::Motion;

constexpr auto kPlainText = "text/plain";
// Bytes a paste may take per UTF-16 unit at its peak: the clipboard's text and the model's
// added units, which grow by doubling, and the index of its line breaks.
constexpr std::uint64_t kPastedPeakPerUnit = 8;

[[nodiscard]] QString ToQString(std::u16string_view units) {
    return QString(reinterpret_cast<const QChar*>(units.data()),
                   static_cast<qsizetype>(units.size()));
}

// The view borrows the string's buffer. A temporary such as event->text() therefore serves only
// within the expression that makes it.
[[nodiscard]] std::u16string_view Units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// The text of one copy, made when first asked for, with the platform's line ends, into bytes
// of Qt's own that every paste shares, the clipboard's transfers too, however long they
// outlive it.
class CopiedText {
public:
    // source_ is built from copy_, not from the parameter, which has been moved from by then. This
    // relies on copy_ being declared first.
    explicit CopiedText(std::shared_ptr<listing::ListingCopy> copy)
        : copy_(std::move(copy)), source_(copy_) {}

    // Compares owners rather than pointers, so the answer still holds after Bytes has let go of
    // the copy. The weak pointer keeps the control block alive, so a later copy cannot be mistaken
    // for this one.
    [[nodiscard]] bool Of(const std::shared_ptr<listing::ListingCopy>& copy) const {
        return !source_.owner_before(copy) && !copy.owner_before(source_);
    }
    [[nodiscard]] const QByteArray& Bytes() {
        // Only the first call writes the text. It then drops the copy, and later calls return the
        // same bytes.
        if (copy_) {
            ClipboardText text;
            text.Reserve(static_cast<qsizetype>(copy_->Units()));
            copy_->WriteUtf8([&text](std::string_view stretch) { text.Append(stretch); });
            bytes_ = text.Take();
            copy_.reset();
        }
        return bytes_;
    }

private:
    std::shared_ptr<listing::ListingCopy> copy_;
    std::weak_ptr<listing::ListingCopy> source_;
    QByteArray bytes_;
};

// What a copy or a selection of the box puts on the clipboard: plain text only. Where the other
// of CLIPBOARD and PRIMARY offers the same copy, the two share its text, made once.
class CopiedData final : public QMimeData {
public:
    CopiedData(std::shared_ptr<listing::ListingCopy> copy, QClipboard::Mode mode) {
        const QClipboard::Mode other =
            mode == QClipboard::Selection ? QClipboard::Clipboard : QClipboard::Selection;
        // Null when the other clipboard is empty or holds data of another kind, such as another
        // program's; the copy then gets a text of its own.
        const auto* offered =
            dynamic_cast<const CopiedData*>(QGuiApplication::clipboard()->mimeData(other));
        text_ = offered != nullptr && offered->text_->Of(copy)
                    ? offered->text_
                    : std::make_shared<CopiedText>(std::move(copy));
    }

    // Formats are answered without touching Bytes, so offering a copy does not yet make its text.
    [[nodiscard]] QStringList formats() const override { return {QString::fromLatin1(kPlainText)}; }
    [[nodiscard]] bool hasFormat(const QString& mimeType) const override {
        return mimeType == QLatin1String(kPlainText);
    }

protected:
    [[nodiscard]] QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (mimeType != QLatin1String(kPlainText)) {
            return {};
        }
        // Qt asks for a string when text() is called; other requests get the UTF-8 bytes as they
        // are.
        if (type.id() == QMetaType::QString) {
            return QString::fromUtf8(text_->Bytes());
        }
        return text_->Bytes();
    }

private:
    std::shared_ptr<CopiedText> text_;
};

// Whether a key press types its text into a text box, judged as the key filter judges it:
// format characters always, plain Ctrl and Ctrl+Shift nothing else, otherwise what is printable.
[[nodiscard]] bool Types(const QKeyEvent& key) {
    const QString text = key.text();
    if (text.isEmpty()) {
        return false;
    }
    const QChar first = text.front();
    if (first.category() == QChar::Other_Format) {
        return true;
    }
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    // The modifiers are compared as a whole, so Ctrl+Alt, which some layouts use as AltGr, still
    // types its character.
    if (modifiers == Qt::ControlModifier ||
        modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        return false;
    }
    // Half of a surrogate pair is not printable by itself, so characters beyond U+FFFF are let in
    // by checking both halves.
    const bool pair = first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate();
    return first.isPrint() || first.category() == QChar::Other_PrivateUse || pair || first == u'\t';
}

// Draws the laid-out line from `at`, its top left corner: its text as the font draws it, and a
// box for a character the font has no glyph for.
void DrawLine(QPainter& painter, const listing::LineLayout& layout, std::u16string_view line,
              QPointF at, double ascent) {
    for (const listing::LineLayout::Run& run : layout.Runs()) {
        const double left = at.x() + run.left;
        const double right = at.x() + run.right;
        if (run.shape == listing::Shape::Box) {
            // The box keeps a tenth of its width, at least a pixel, free on each side. A run 20
            // wide with an ascent of 15 gives an inset of 2 and a rectangle of 15 by 11, starting
            // 3 below the top. The final 1 is taken off because drawRect's outline reaches a pixel
            // past the given size.
            const double inset = std::max(1.0, std::floor((right - left) / 10));
            painter.drawRect(QRectF(left + inset, at.y() + std::floor(ascent / 5),
                                    right - left - 2 * inset - 1,
                                    std::floor(ascent) - std::floor(ascent / 5) - 1));
            continue;
        }
        // drawText places the baseline, not the top, so the ascent is added.
        painter.drawText(QPointF(left, at.y() + ascent),
                         ToQString(line.substr(run.from, run.to - run.from)));
    }
}

}  // namespace

ListingView::ListingView() {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // paintEvent fills the background itself, so Qt need not do so beforehand.
    viewport()->setAutoFillBackground(false);
    InstallListingAccessibility();
}

ListingView::~ListingView() = default;

void ListingView::SetText(std::string_view text) {
    // The old size has to be read before the model changes, as it is the length reported as
    // removed.
    const std::size_t before = model_.Size();
    model_.SetText(text);
    TextChanged(0, before, model_.Size());
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    Changed(false);
}

void ListingView::Clear() {
    // A hidden box keeps what it showed, should the text that replaces it fail.
    if (isHidden()) {
        // Has to come before the model is cleared. showEvent and Release later call ForgetShown.
        model_.KeepShown();
    }
    const std::size_t before = model_.Size();
    model_.Clear();
    TextChanged(0, before, 0);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    Changed(false);
}

void ListingView::Revert() {
    const std::size_t before = model_.Size();
    model_.Revert();
    TextChanged(0, before, model_.Size());
    Changed(false);
}

// Touches the model alone: neither TextChanged nor Changed follows, so the display, the scroll
// bars and what assistive technology was told stay as they were.
void ListingView::Release() {
    model_.ForgetShown();
    model_.Clear();
}

void ListingView::Append(std::string_view text) {
    const std::size_t before = model_.Size();
    model_.Append(text);
    // New text starts at the old end. Growing from 100 to 130 units is told as 30 inserted at 100,
    // with nothing removed.
    TextChanged(before, 0, model_.Size() - before);
    Changed(false);
}

void ListingView::DropOpeningBreak() {
    const std::size_t before = model_.Size();
    model_.DropOpeningBreak();
    // The removed text is known here, so it is passed along. If the model dropped nothing, the
    // difference is 0 and nothing is announced.
    TextChanged(0, before - model_.Size(), 0, QStringLiteral("\r\n"));
    Changed(false);
}

void ListingView::BeginDump(std::string_view hex, std::uint64_t startAddress, int addressDigits) {
    const std::size_t before = model_.Size();
    model_.BeginDump(hex, startAddress, addressDigits);
    TextChanged(0, before, model_.Size());
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    Changed(false);
}

void ListingView::SetDumpWritten(std::size_t bytes) {
    const std::size_t before = model_.Size();
    model_.SetDumpWritten(bytes);
    if (isVisible()) {
        // Told as growth at the end. The difference is unsigned, so the text must not get shorter
        // between calls.
        TextChanged(before, 0, model_.Size() - before);
        Changed(false);
    } else {
        untold_ = true;
    }
}

void ListingView::SetTextStart(double pixels) {
    // The caller measures from the box's outer edge, the margins from inside its frame. With a
    // frame of 2, a start of 6 gives margins of 4 on the left and at the top.
    leftMargin_ = std::max(0.0, pixels - frameWidth());
    topMargin_ = leftMargin_;
    Changed(false);
}

double ListingView::CharWidth() const {
    return QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'));
}

int ListingView::LineHeight() const {
    // Rounded up to whole pixels so that rows are evenly spaced, and at least 1 because other
    // methods divide by it.
    return std::max(1, static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing())));
}

// Counts whole lines only. A viewport 90 high with a top margin of 4 and lines of 16 has room for
// 5.375, so 5. The minimum of 1 keeps paging and scrolling moving in a box too low for a line.
std::size_t ListingView::LinesInSight() const {
    const double room = viewport()->height() - topMargin_;
    return static_cast<std::size_t>(std::max(1.0, std::floor(room / LineHeight())));
}

std::size_t ListingView::TopLine() const {
    return static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
}

listing::LineLayout ListingView::Layout(std::u16string_view line) const {
    const QFontMetricsF metrics(font());
    return listing::LineLayout(
        line, CharWidth(), [&metrics](std::u16string_view run, double* ends) {
            // Each character as the font advances it, a pair as one.
            double x = 0;
            for (std::size_t at = 0; at < run.size(); ++at) {
                const bool pair = QChar::isHighSurrogate(run[at]) && at + 1 < run.size();
                x += pair ? metrics.horizontalAdvance(ToQString(run.substr(at, 2)))
                          : metrics.horizontalAdvance(QChar(run[at]));
                // Both halves of a pair get the same end. A letter 8 wide followed by a pair 16
                // wide gives 8, 24, 24.
                ends[at] = x;
                if (pair) {
                    ends[++at] = x;
                }
            }
        });
}

double ListingView::XOf(std::size_t line, std::size_t column) const {
    return leftMargin_ - horizontalScrollBar()->value() + Layout(model_.Line(line)).X(column);
}

// Gives the place in viewport coordinates, which may lie outside the viewport when the position is
// scrolled away. At the end of a line, where no character stands, the rectangle is one CharWidth
// wide, so the caret has a place there too.
QRectF ListingView::CharacterRect(Position position) const {
    const std::size_t line = model_.LineOf(position);
    const std::size_t column = position - model_.LineStart(line);
    const listing::LineLayout layout = Layout(model_.Line(line));
    const double origin = leftMargin_ - horizontalScrollBar()->value();
    const double left = origin + layout.X(column);
    const double right =
        column < model_.LineLength(line) ? origin + layout.X(column + 1) : left + CharWidth();
    const double top =
        topMargin_ + (static_cast<double>(line) - static_cast<double>(TopLine())) * LineHeight();
    return {left, top, right - left, static_cast<double>(LineHeight())};
}

ListingView::Position ListingView::PositionAt(QPointF point) const {
    const double row = std::floor((point.y() - topMargin_) / LineHeight());
    const double wanted = static_cast<double>(TopLine()) + row;
    const auto line = static_cast<std::size_t>(
        std::clamp(wanted, 0.0, static_cast<double>(model_.LineCount() - 1)));
    const double at = point.x() - leftMargin_ + horizontalScrollBar()->value();
    return model_.LineStart(line) + Layout(model_.Line(line)).ColumnAt(at);
}

void ListingView::UpdateScrollBars() {
    const std::size_t lines = model_.LineCount();
    const std::size_t sight = LinesInSight();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setPageStep(static_cast<int>(std::min<std::size_t>(sight, INT32_MAX)));
    vertical->setSingleStep(1);
    // The range ends where the last line reaches the bottom: 100 lines with 30 in sight scroll
    // from 0 to 70. The comparison keeps the unsigned subtraction from wrapping when all lines
    // fit.
    vertical->setRange(
        0, static_cast<int>(std::min<std::size_t>(lines > sight ? lines - sight : 0, INT32_MAX)));
    // One column more than the widest line leaves room for the caret after its last character.
    const double width =
        leftMargin_ + static_cast<double>(model_.WidestColumns() + 1) * CharWidth();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setPageStep(std::max(1, viewport()->width()));
    horizontal->setSingleStep(std::max(1, static_cast<int>(CharWidth())));
    horizontal->setRange(0, std::max(0, static_cast<int>(std::ceil(width)) - viewport()->width()));
}

void ListingView::ScrollToShow(Position position) {
    const std::size_t line = model_.LineOf(position);
    const std::size_t sight = LinesInSight();
    const std::size_t top = TopLine();
    QScrollBar* vertical = verticalScrollBar();
    if (line < top) {
        vertical->setValue(static_cast<int>(line));
    } else if (line >= top + sight) {
        vertical->setValue(static_cast<int>(line - sight + 1));
    }
    const double x = XOf(line, position - model_.LineStart(line));
    const int width = viewport()->width();
    QScrollBar* horizontal = horizontalScrollBar();
    if (x < leftMargin_ && horizontal->value() > 0) {
        horizontal->setValue(horizontal->value() + static_cast<int>(x - leftMargin_) - width / 3);
    } else if (x >= width - CharWidth()) {
        horizontal->setValue(horizontal->value() + static_cast<int>(x) - width + width / 3);
    }
}

void ListingView::Changed(bool byUser) {
    if (!isVisible()) {
        return;
    }
    // The ranges come first, because a scroll bar clamps its value. With the old range,
    // ScrollToShow could not reach a line just added at the end.
    UpdateScrollBars();
    // Changes that do not come from the user leave the reader's scroll position alone instead of
    // jumping to the caret.
    if (byUser) {
        ScrollToShow(model_.Caret());
    }
    RestartBlink();
    viewport()->update();
    CaretMoved();
}

// Call this after the model has changed: the inserted text is read from it, while `removed` counts
// units that are already gone.
void ListingView::TextChanged(Position at, std::size_t removed, std::size_t inserted,
                              const QString& removedText) {
    // What changes while the box is hidden is told all at once when it shows again.
    if (!isVisible() || untold_) {
        untold_ = true;
        return;
    }
    // Recorded even when no assistive technology is listening. TellUntold later reports this many
    // units as removed.
    toldSize_ = model_.Size();
    if (!QAccessible::isActive() || (removed == 0 && inserted == 0)) {
        return;
    }
    // Where the text that went is not at hand any more, as many spaces stand for it.
    const QString gone =
        removedText.isNull() ? QString(static_cast<qsizetype>(removed), u' ') : removedText;
    const QString added = ToQString(model_.Units(at, at + inserted));
    const int position = static_cast<int>(at);
    if (removed == 0) {
        QAccessibleTextInsertEvent event(this, position, added);
        QAccessible::updateAccessibility(&event);
    } else if (inserted == 0) {
        QAccessibleTextRemoveEvent event(this, position, gone);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(this, position, gone, added);
        QAccessible::updateAccessibility(&event);
    }
}

void ListingView::TellUntold() {
    if (!untold_) {
        return;
    }
    // Cleared before the call, as TextChanged would otherwise see it set and put the news off
    // again. The whole text is then told as replaced, from the size last told to the present one.
    untold_ = false;
    TextChanged(0, toldSize_, model_.Size());
}

void ListingView::CaretMoved() {
    const Position caret = model_.Caret();
    const Position anchor = model_.Anchor();
    if (caret == toldCaret_ && anchor == toldAnchor_) {
        return;
    }
    const bool moved = caret != toldCaret_;
    // Worked out before the told values are overwritten. A selection that has just gone is
    // reported as well, so that listeners learn it is empty now.
    const bool selection = model_.HasSelection() || toldCaret_ != toldAnchor_;
    toldCaret_ = caret;
    toldAnchor_ = anchor;
    if (!QAccessible::isActive()) {
        return;
    }
    if (moved) {
        QAccessibleTextCursorEvent event(this, static_cast<int>(caret));
        QAccessible::updateAccessibility(&event);
    }
    if (selection) {
        QAccessibleTextSelectionEvent event(this, static_cast<int>(model_.SelectionStart()),
                                            static_cast<int>(model_.SelectionEnd()));
        QAccessible::updateAccessibility(&event);
    }
}

void ListingView::SelectAndShow(Position anchor, Position caret) {
    model_.Select(anchor, caret);
    OfferSelection();
    Changed(true);
}

// Puts the selection on X's PRIMARY where the platform has one. An empty selection leaves what is
// there untouched. The clipboard takes ownership of the data object.
void ListingView::OfferSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (model_.HasSelection() && clipboard->supportsSelection()) {
        clipboard->setMimeData(new CopiedData(model_.CopySelection(), QClipboard::Selection),
                               QClipboard::Selection);
    }
}

void ListingView::Edit(std::u16string_view text) {
    // The range and its text are read before the replacement, after which the model no longer has
    // them. The text is copied only when assistive technology will hear of it. An empty `text`
    // makes this a deletion.
    const Position from = model_.SelectionStart();
    const Position to = model_.SelectionEnd();
    const QString removed = QAccessible::isActive() ? ToQString(model_.Units(from, to)) : QString();
    model_.ReplaceSelection(text);
    TextChanged(from, to - from, text.size(), removed);
    Changed(true);
}

bool ListingView::Can(Command command) const {
    switch (command) {
        case Command::Undo:
            return model_.CanUndo();
        case Command::Cut:
        case Command::Copy:
        case Command::Delete:
            return model_.HasSelection();
        case Command::Paste:
            return QGuiApplication::clipboard()->mimeData() != nullptr &&
                   QGuiApplication::clipboard()->mimeData()->hasText();
        case Command::SelectAll:
            return model_.Size() > 0;
    }
    return false;
}

void ListingView::Run(Command command) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    switch (command) {
        case Command::Undo: {
            const listing::ListingModel::Change undone = model_.Undo();
            TextChanged(undone.at, undone.removed, undone.inserted);
            Changed(true);
            break;
        }
        case Command::Cut:
        case Command::Copy:
            if (model_.HasSelection()) {
                // The clipboard gets its copy before Cut removes the selection it is taken from.
                clipboard->setMimeData(
                    new CopiedData(model_.CopySelection(), QClipboard::Clipboard));
                if (command == Command::Cut) {
                    Edit({});
                }
            }
            break;
        case Command::Paste:
            Paste(clipboard->mimeData());
            break;
        case Command::Delete:
            if (model_.HasSelection()) {
                Edit({});
            }
            break;
        case Command::SelectAll:
            model_.SelectAll();
            OfferSelection();
            // Not treated as a user's move, so the view stays where it is instead of scrolling to
            // the caret.
            Changed(false);
            break;
    }
}

void ListingView::Paste(const QMimeData* source) {
    if (source == nullptr || !source->hasText()) {
        return;
    }
    const QString text = source->text();
    // A paste that this process has no room for is left undone.
    if (room_ && static_cast<std::uint64_t>(text.size()) * kPastedPeakPerUnit > room_()) {
        return;
    }
    Edit(Units(text));
}

// Returns true for any bound key, even if the caret could not move, so that keyPressEvent does not
// try it as something else. The first matching row decides, and a plain move is tested before its
// selecting twin.
bool ListingView::Motion(const QKeyEvent& key) {
    struct Binding {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        // Spelled out because this method's name hides the alias. `Motion::` in the table still
        // finds the type, as lookup before a scope operator passes over functions.
        listing::ListingModel::Motion motion;
    };
    static constexpr Binding kBindings[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Motion::Right},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Motion::Left},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Motion::WordRight},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Motion::WordLeft},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Motion::Down},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Motion::Up},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Motion::PageDown},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Motion::PageUp},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Motion::LineStart},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Motion::LineEnd},
        {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, Motion::LineStart},
        {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, Motion::LineEnd},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
         Motion::TextStart},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Motion::TextEnd},
    };
    for (const Binding& binding : kBindings) {
        const bool move = key.matches(binding.move);
        if (!move && !key.matches(binding.select)) {
            continue;
        }
        const std::size_t page = LinesInSight();
        model_.Move(binding.motion, page, !move);
        if (binding.motion == Motion::PageUp || binding.motion == Motion::PageDown) {
            QScrollBar* vertical = verticalScrollBar();
            const int by = static_cast<int>(page);
            // The view scrolls by the page that was given to the model, so the caret keeps its row
            // on screen. Near either end the scroll bar stops at its limit, and Changed then
            // brings the caret into sight.
            vertical->setValue(vertical->value() + (binding.motion == Motion::PageUp ? -by : by));
        }
        if (!move) {
            OfferSelection();
        }
        Changed(true);
        return true;
    }
    return false;
}

void ListingView::keyPressEvent(QKeyEvent* event) {
    // Accepted at the start, so the branches can simply return. A key that none of them takes is
    // ignored again at the end and goes on to the scroll area.
    event->accept();
    // X makes a menu request of the menu key itself, but not of Shift+F10.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        ShowMenu(KeyboardMenuPoint());
        return;
    }
    if (Motion(*event)) {
        return;
    }
    static constexpr std::pair<QKeySequence::StandardKey, Command> kCommands[] = {
        {QKeySequence::Undo, Command::Undo},           {QKeySequence::Cut, Command::Cut},
        {QKeySequence::Copy, Command::Copy},           {QKeySequence::Paste, Command::Paste},
        {QKeySequence::SelectAll, Command::SelectAll},
    };
    for (const auto& [keys, command] : kCommands) {
        if (event->matches(keys)) {
            Run(command);
            return;
        }
    }
    if (event->matches(QKeySequence::DeleteStartOfWord) ||
        event->matches(QKeySequence::DeleteEndOfWord)) {
        // Deleting is done by selecting what should go and replacing it with nothing. An existing
        // selection is deleted as it stands, without reaching on to a word boundary.
        if (!model_.HasSelection()) {
            const bool back = event->matches(QKeySequence::DeleteStartOfWord);
            const Position caret = model_.Caret();
            model_.Select(caret, model_.Moved(back ? Motion::WordLeft : Motion::WordRight, 1));
        }
        Edit({});
        return;
    }
    switch (event->key()) {
        case Qt::Key_Backspace:
            if (!model_.HasSelection()) {
                model_.Select(model_.Moved(Motion::Left, 1), model_.Caret());
            }
            Edit({});
            return;
        case Qt::Key_Delete:
            if (!model_.HasSelection()) {
                model_.Select(model_.Caret(), model_.Moved(Motion::Right, 1));
            }
            Edit({});
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter adds a break of two units, the same "\r\n" that DropOpeningBreak reports.
            Edit(u"\r\n");
            return;
        default:
            break;
    }
    if (Types(*event)) {
        Edit(Units(event->text()));
        return;
    }
    event->ignore();
    QAbstractScrollArea::keyPressEvent(event);
}

void ListingView::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text is taken; text still being composed is neither drawn nor stored.
    if (!event->commitString().isEmpty()) {
        Edit(Units(event->commitString()));
    }
    event->accept();
}

void ListingView::mousePressEvent(QMouseEvent* event) {
    const Position at = PositionAt(event->position());
    if (event->button() == Qt::LeftButton) {
        const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
        model_.MoveCaret(at, extend);
        dragging_ = true;
        dragPoint_ = event->position();
        // Move events stop while the pointer rests, so a timer keeps a drag past the edge
        // scrolling.
        autoScroll_.start(listing::kDragScrollMilliseconds, this);
        if (extend) {
            OfferSelection();
        }
        Changed(true);
    } else if (event->button() == Qt::MiddleButton &&
               QGuiApplication::clipboard()->supportsSelection()) {
        // X's middle click pastes what is selected anywhere, where it is clicked.
        model_.MoveCaret(at, false);
        Paste(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
    }
    event->accept();
}

void ListingView::DragTo(QPointF point) {
    model_.MoveCaret(PositionAt(point), true);
    Changed(true);
}

void ListingView::DragOn() {
    // Against the text's area: the margins are past its edges, and so is a line cut by the
    // bottom edge, as a caret there would scroll it into sight.
    const listing::DragScroll step = listing::DragScrollAt(
        {dragPoint_.x() - leftMargin_, dragPoint_.y() - topMargin_},
        {viewport()->width() - leftMargin_, static_cast<double>(LinesInSight()) * LineHeight()});
    if (!step.Scrolls()) {
        return;
    }
    QScrollBar* vertical = verticalScrollBar();
    // The scroll bars move before PositionAt is asked, because it reads their values. The
    // selection then reaches into the text that has just come into sight.
    vertical->setValue(vertical->value() + step.lines);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setValue(horizontal->value() +
                         step.columns * static_cast<int>(std::lround(CharWidth())));
    model_.MoveCaret(PositionAt(QPointF(step.inside.x + leftMargin_, step.inside.y + topMargin_)),
                     true);
    // The scrolling is done already; passing true would let ScrollToShow add its larger sideways
    // jump on every tick.
    Changed(false);
}

void ListingView::EndDrag() {
    dragging_ = false;
    autoScroll_.stop();
}

void ListingView::mouseMoveEvent(QMouseEvent* event) {
    // A pointer that only passes over the box selects nothing.
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    dragPoint_ = event->position();
    DragTo(dragPoint_);
}

void ListingView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragging_) {
        EndDrag();
        // A dragged selection is offered once, at its end, and not at every move.
        OfferSelection();
    }
}

// Qt sends this in place of the second press, so no drag starts and the release that follows does
// nothing more.
void ListingView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const auto [first, last] = model_.WordAt(PositionAt(event->position()));
    model_.Select(first, last);
    OfferSelection();
    Changed(true);
}

void ListingView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        // Blinking repaints just the caret's surroundings, a pixel wider on each side, and not the
        // whole viewport.
        viewport()->update(CharacterRect(model_.Caret()).toAlignedRect().adjusted(-1, 0, 1, 0));
        return;
    }
    if (event->timerId() == autoScroll_.timerId()) {
        DragOn();
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

// The caret may be scrolled out of sight, so the viewport's size is handed over along with its
// place. The result is in screen coordinates, as QMenu::exec expects.
QPoint ListingView::KeyboardMenuPoint() const {
    const QRectF caret = CharacterRect(model_.Caret());
    const listing::AreaPoint at = listing::KeyboardMenuAt(
        {caret.left(), caret.top()}, caret.height(),
        {static_cast<double>(viewport()->width()), static_cast<double>(viewport()->height())});
    return viewport()->mapToGlobal(QPointF(at.x, at.y).toPoint());
}

void ListingView::contextMenuEvent(QContextMenuEvent* event) {
    ShowMenu(event->reason() == QContextMenuEvent::Keyboard ? KeyboardMenuPoint()
                                                            : event->globalPos());
}

void ListingView::ShowMenu(QPoint at) {
    QMenu menu(this);
    // An entry without a label is a separator; its command only fills the pair and is never run.
    const std::pair<const char*, Command> entries[] = {
        {"元に戻す(&U)", Command::Undo},  {nullptr, Command::Undo},
        {"切り取り(&T)", Command::Cut},   {"コピー(&C)", Command::Copy},
        {"貼り付け(&P)", Command::Paste}, {"削除(&D)", Command::Delete},
        {nullptr, Command::Undo},         {"すべて選択(&A)", Command::SelectAll},
    };
    for (const auto& [label, command] : entries) {
        if (label == nullptr) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(label));
        // Judged once, as the menu is built.
        action->setEnabled(Can(command));
        // The capture makes its own copy because `command` is a structured binding, which a lambda
        // could not capture by name before C++20.
        connect(action, &QAction::triggered, this, [this, command = command] { Run(command); });
    }
    // Blocks until the menu closes, so the menu on the stack outlives the command chosen from it.
    menu.exec(at);
}

void ListingView::focusInEvent(QFocusEvent* event) {
    RestartBlink();
    viewport()->update();
    QAbstractScrollArea::focusInEvent(event);
}

void ListingView::focusOutEvent(QFocusEvent* event) {
    // A drag ends with the focus.
    if (dragging_) {
        EndDrag();
        OfferSelection();
    }
    blink_.stop();
    viewport()->update();
    QAbstractScrollArea::focusOutEvent(event);
}

// Shows the caret at once, so it stays visible while the user types or moves. A flash time of 1000
// milliseconds switches it every 500. With a time of 0 or less it stays on steadily.
void ListingView::RestartBlink() {
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0) {
        blink_.start(flash / 2, this);
    } else {
        blink_.stop();
    }
}

bool ListingView::event(QEvent* event) {
    // The box's own keys come to it before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
            key->matches(QKeySequence::Paste) || key->matches(QKeySequence::SelectAll) ||
            key->matches(QKeySequence::Undo)) {
            // Accepting the override makes Qt deliver the key as an ordinary press, which
            // keyPressEvent handles, instead of firing a shortcut.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ListingView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The lines in sight and both ranges depend on the viewport's size.
    UpdateScrollBars();
}

void ListingView::scrollContentsBy(int, int) {
    // The vertical value counts lines, not pixels, so the existing picture is repainted and not
    // shifted.
    viewport()->update();
}

void ListingView::showEvent(QShowEvent* event) {
    model_.ForgetShown();
    QAbstractScrollArea::showEvent(event);
    // The text is told before Changed reports the caret, so that a caret offset refers to text the
    // listener already knows.
    TellUntold();
    Changed(false);
}

void ListingView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Line height and character width come from the font, and both scroll ranges are computed
        // from them.
        UpdateScrollBars();
        viewport()->update();
    }
}

void ListingView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.fillRect(event->rect(), colours.color(QPalette::Base));
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const int height = LineHeight();
    const std::size_t top = TopLine();
    const std::size_t lines = model_.LineCount();
    // Rows are counted from the top line in sight. With margin 4 and height 16, a damaged area
    // starting at 36 begins at row 2. One inside the top margin gives a negative row, raised to 0.
    const auto firstRow = static_cast<std::size_t>(
        std::max(0.0, std::floor((event->rect().top() - topMargin_) / height)));
    const std::size_t rows =
        static_cast<std::size_t>(std::ceil((event->rect().bottom() - topMargin_) / height)) + 1;
    const Position selectionStart = model_.SelectionStart();
    const Position selectionEnd = model_.SelectionEnd();
    const double origin = leftMargin_ - horizontalScrollBar()->value();
    for (std::size_t row = firstRow; row <= rows && top + row < lines; ++row) {
        const std::size_t line = top + row;
        const double y = topMargin_ + static_cast<double>(row) * height;
        const Position start = model_.LineStart(line);
        const std::u16string text = model_.Line(line);
        const listing::LineLayout layout = Layout(text);
        painter.setPen(colours.color(QPalette::Text));
        DrawLine(painter, layout, text, QPointF(origin, y), metrics.ascent());
        const Position end = start + text.size();
        // The start may equal the line's end, which covers a selection of the break alone. For a
        // line from 10 to 15 and a selection from 15 to 17, `from` and `to` are both 5, and the
        // band is just the space added below.
        if (selectionEnd > start && selectionStart <= end && selectionStart != selectionEnd) {
            const std::size_t from = std::max(selectionStart, start) - start;
            const std::size_t to = std::min(selectionEnd, end) - start;
            const double left = origin + layout.X(from);
            double right = origin + layout.X(to);
            // A selected break shows as the width of a space after the line.
            if (selectionEnd > end && line + 1 < lines) {
                right += metrics.horizontalAdvance(QLatin1Char(' '));
            }
            const QRectF band(left, y, right - left, height);
            painter.fillRect(band, colours.color(QPalette::Highlight));
            painter.setPen(colours.color(QPalette::HighlightedText));
            // The whole line is drawn again in the highlight's colour but clipped to the band. The
            // characters thus keep their exact places, and one cut by the band's edge changes
            // colour there.
            painter.setClipRect(band);
            DrawLine(painter, layout, text, QPointF(origin, y), metrics.ascent());
            painter.setClipping(false);
        }
    }
    // Painted last, so that neither the text nor the highlight covers it.
    if (hasFocus() && caretShown_) {
        const QRectF caret = CharacterRect(model_.Caret());
        painter.fillRect(QRectF(caret.left(), caret.top(), 1, caret.height()),
                         colours.color(QPalette::Text));
    }
}

}  // namespace toolkit::qt
