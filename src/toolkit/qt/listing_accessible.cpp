/*
 * Presents a ListingView to assistive technology through Qt's accessible text interface. Nothing
 * is stored here but the view: each query reads its model, and each request to move the caret or
 * select goes through SelectAndShow, as the user's own selections may. Offsets count UTF-16 units
 * and come in as plain ints, so Offset clamps them to the text before they are used. The queries
 * for text at, before and after an offset all rest on Around, which finds the stretch that holds
 * it.
 */
#include "qt/listing_accessible.h"

#include <QAccessibleWidget>

#include <algorithm>

#include "qt/listing_view.h"

namespace toolkit::qt {

namespace {

using Motion = listing::ListingModel::Motion;

class ListingAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ListingAccessible(ListingView* view)
        : QAccessibleWidget(view, QAccessible::EditableText), view_(view) {}

    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return QString::fromStdString(Model().Text());
        }
        return QAccessibleWidget::text(kind);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            // The result travels as void*, so the cast must pick the text interface's own base
            // here. With two bases its address differs from that of the object.
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        // The model has a single selection, so any index but 0 reports the empty range 0 to 0.
        const bool any = selectionIndex == 0 && Model().HasSelection();
        *startOffset = any ? static_cast<int>(Model().SelectionStart()) : 0;
        *endOffset = any ? static_cast<int>(Model().SelectionEnd()) : 0;
    }
    [[nodiscard]] int selectionCount() const override { return Model().HasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        // There is no second selection to add, so this replaces the current one.
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) {
            view_->SelectAndShow(Model().Caret(), Model().Caret());
        }
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) {
            // The start becomes the anchor and the end the caret, so a start beyond the end
            // selects backwards.
            view_->SelectAndShow(Offset(startOffset), Offset(endOffset));
        }
    }
    [[nodiscard]] int cursorPosition() const override { return static_cast<int>(Model().Caret()); }
    void setCursorPosition(int position) override {
        view_->SelectAndShow(Offset(position), Offset(position));
    }
    [[nodiscard]] QString text(int startOffset, int endOffset) const override {
        return Units(Offset(startOffset), Offset(endOffset));
    }
    [[nodiscard]] int characterCount() const override { return static_cast<int>(Model().Size()); }

    [[nodiscard]] QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                       int* startOffset, int* endOffset) const override {
        const auto [first, last] = Around(Offset(offset), boundary);
        *startOffset = static_cast<int>(first);
        *endOffset = static_cast<int>(last);
        return Units(first, last);
    }
    [[nodiscard]] QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                           int* startOffset, int* endOffset) const override {
        const auto [first, last] = Around(Offset(offset), boundary);
        if (first == 0) {
            *startOffset = *endOffset = 0;
            return {};
        }
        // Steps to the unit just before this stretch and asks for the stretch that holds it. By
        // lines in "ab\r\ncd", offset 5 lies in 4 to 6, so offset 3 is asked for and gives 0 to 4.
        return textAtOffset(static_cast<int>(first) - 1, boundary, startOffset, endOffset);
    }
    [[nodiscard]] QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                          int* startOffset, int* endOffset) const override {
        const auto [first, last] = Around(Offset(offset), boundary);
        // The last stretch has nothing after it; the empty range is then put at the end of the
        // text.
        if (last >= Model().Size()) {
            *startOffset = *endOffset = characterCount();
            return {};
        }
        return textAtOffset(static_cast<int>(last), boundary, startOffset, endOffset);
    }

    [[nodiscard]] QRect characterRect(int offset) const override {
        const QRect inViewport = view_->CharacterRect(Offset(offset)).toAlignedRect();
        // Assistive technology works in screen coordinates, the view in those of its viewport.
        return {view_->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size()};
    }
    [[nodiscard]] int offsetAtPoint(const QPoint& point) const override {
        const QPoint inViewport = view_->viewport()->mapFromGlobal(point);
        if (!view_->viewport()->rect().contains(inViewport)) {
            return -1;
        }
        return static_cast<int>(view_->PositionAt(inViewport));
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        // The end is shown first and the start last, so that the start is in sight when both do
        // not fit.
        view_->ScrollToShow(Offset(endIndex));
        view_->ScrollToShow(Offset(startIndex));
    }
    [[nodiscard]] QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    [[nodiscard]] const listing::ListingModel& Model() const { return view_->model(); }
    [[nodiscard]] std::size_t Offset(int offset) const {
        // Negatives are raised to 0 before the cast, which would otherwise turn -1 into a huge
        // offset. The text's size itself is allowed: it is the caret's place after the last
        // character.
        return std::min(static_cast<std::size_t>(std::max(offset, 0)), Model().Size());
    }
    [[nodiscard]] QString Units(std::size_t from, std::size_t to) const {
        const std::u16string units = Model().Units(from, to);
        return QString(reinterpret_cast<const QChar*>(units.data()),
                       static_cast<qsizetype>(units.size()));
    }

    // The stretch of the kind `boundary` names that holds `offset`.
    [[nodiscard]] std::pair<std::size_t, std::size_t> Around(
        std::size_t offset, QAccessible::TextBoundaryType boundary) const {
        const listing::ListingModel& model = Model();
        const std::size_t size = model.Size();
        switch (boundary) {
            case QAccessible::CharBoundary: {
                // At the end of the text both ends equal the size and the stretch is empty. On the
                // first half of a surrogate pair at offset 4 it runs from 4 to 6, so the pair is
                // read as one character.
                const std::size_t last = std::min(size, offset + 1);
                const bool pair = last < size && QChar::isHighSurrogate(model.At(offset)) &&
                                  QChar::isLowSurrogate(model.At(last));
                return {offset, pair ? last + 1 : last};
            }
            case QAccessible::WordBoundary:
                return model.WordAt(offset);
            case QAccessible::NoBoundary:
                return {0, size};
            case QAccessible::SentenceBoundary:
            case QAccessible::ParagraphBoundary:
            case QAccessible::LineBoundary:
                break;
        }
        // A line with its break, as the text box reports lines.
        const std::size_t line = model.LineOf(offset);
        const std::size_t first = model.LineStart(line);
        // The last line has no next line to end at, so it runs to the end of the text.
        const std::size_t last = line + 1 < model.LineCount() ? model.LineStart(line + 1) : size;
        return {first, last};
    }

    ListingView* view_;
};

// Qt offers objects of other classes here too; null passes them on to the other factories.
QAccessibleInterface* ListingFactory(const QString&, QObject* object) {
    if (auto* view = qobject_cast<ListingView*>(object)) {
        return new ListingAccessible(view);
    }
    return nullptr;
}

}  // namespace

void InstallListingAccessibility() {
    // A static local is initialised once, so the factory is installed a single time however many
    // boxes call this.
    static const bool installed = [] {
        QAccessible::installFactory(ListingFactory);
        return true;
    }();
    static_cast<void>(installed);
}

}  // namespace toolkit::qt
