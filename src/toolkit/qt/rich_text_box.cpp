#include "rich_text_box.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qt/key_hook_filter.h"
#include "qt/native.h"
#include "twips.h"
#include "utf8.h"

namespace toolkit {

namespace qt {

namespace {

// Large enough that a listing's pieces cost little, small enough that moving them into the
// document never holds events up for long.
constexpr std::size_t kFlushSize = 64 * 1024;

// The text with every CR LF made one LF, as the document takes line breaks.
[[nodiscard]] QString DocumentText(std::string_view text) {
    // UTF-16 never takes more units than UTF-8 takes bytes.
    QString converted(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* const start = converted.data();
    QChar* out = start;
    utf8::ToUtf16(text, [start, &out](char16_t unit) {
        if (unit == u'\n' && out != start && out[-1] == u'\r') {
            --out;
        }
        *out++ = QChar(unit);
    });
    converted.truncate(out - start);
    return converted;
}

// How much of the gathered pieces can go into the document before more is written: not a
// character cut at their end, nor a CR there, which may be the start of a CR LF.
[[nodiscard]] std::string_view Ready(std::string_view gathered) {
    gathered.remove_suffix(utf8::IncompleteTail(gathered));
    if (gathered.ends_with('\r')) {
        gathered.remove_suffix(1);
    }
    return gathered;
}

// Characters read from the document at a time for a copy of less than half of it, so that
// making its text holds little more than the result.
constexpr int kCopyPiece = 64 * 1024;

constexpr auto kPlainText = "text/plain";

// Bytes a paste may take per character at its peak: its UTF-16 text, the document's own copy of
// it as that grows and moves, and a block and a layout per line. Qt's document does not report
// memory that runs short (a paste beyond it was seen to crash), so a paste is measured first.
constexpr std::uint64_t kPastedPeakPerCharacter = 16;

// Writes the document's characters as Text() gives them: UTF-8, line breaks as CR LF and
// no-break spaces as spaces; a surrogate pair split between pieces is joined. Written straight
// into the array, a listing being ASCII.
class TextWriter {
public:
    explicit TextWriter(QByteArray& out) : out_(out) {}

    void Write(QStringView piece) {
        constexpr qsizetype kStep = 4096;
        for (qsizetype from = 0; from < piece.size(); from += kStep) {
            const QStringView part = piece.sliced(from, std::min(kStep, piece.size() - from));
            const qsizetype start = out_.size();
            // The most UTF-8 that UTF-16 can take, and a surrogate left alone by the last part.
            out_.resize(start + 3 * part.size() + 3);
            char* to = out_.data() + start;
            const auto write = [&to](char32_t c) { to = Encode(c, to); };
            // Read from a copy of its own, which the bytes written cannot alias.
            utf8::FromUtf16 reader = reader_;
            for (const QChar unit : part) {
                if (unit.unicode() < 0x80 && !reader.Waiting()) {
                    *to++ = static_cast<char>(unit.unicode());
                } else {
                    reader.Read(unit.unicode(), write);
                }
            }
            reader_ = reader;
            out_.truncate(to - out_.constData());
        }
    }

    // The text has ended.
    void Finish() {
        const qsizetype start = out_.size();
        out_.resize(start + 3);
        char* to = out_.data() + start;
        reader_.Finish([&to](char32_t c) { to = utf8::Encode(c, to); });
        out_.truncate(to - out_.constData());
    }

private:
    [[nodiscard]] static char* Encode(char32_t c, char* to) {
        if (c < 0x80) {
            *to++ = static_cast<char>(c);
        } else if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            *to++ = '\r';
            *to++ = '\n';
        } else if (c == QChar::Nbsp) {
            *to++ = ' ';
        } else {
            to = utf8::Encode(c, to);
        }
        return to;
    }

    QByteArray& out_;
    utf8::FromUtf16 reader_;
};

// The text of one copy of a stretch of the box: read from the box's document when a paste
// first asks for it, or taken out before the document changes, whichever comes first.
class CopiedText {
public:
    CopiedText(QTextDocument& document, int from, int to)
        : document_(&document), from_(from), to_(to) {}

    [[nodiscard]] bool Of(const QTextDocument& document, int from, int to) const {
        return document_ == &document && from_ == from && to_ == to;
    }

    // The document is about to change or go: what the copy holds must stay as it was.
    void Keep() {
        static_cast<void>(Utf8());
        document_ = nullptr;
    }

    [[nodiscard]] const QByteArray& Utf8() {
        if (document_ != nullptr && !made_) {
            const int breaks =
                document_->findBlock(to_).blockNumber() - document_->findBlock(from_).blockNumber();
            // The listing's own characters, and room for the last step's widest UTF-8.
            text_.reserve(to_ - from_ + breaks + 3 * 4096);
            TextWriter writer(text_);
            if (2 * (to_ - from_) >= document_->characterCount()) {
                // Taking the document's text whole is three times as quick as by stretches.
                const QString whole = document_->toRawText();
                writer.Write(QStringView(whole).sliced(from_, to_ - from_));
            } else {
                QTextCursor cursor(document_);
                for (int at = from_; at < to_; at += kCopyPiece) {
                    cursor.setPosition(at);
                    cursor.setPosition(std::min(to_, at + kCopyPiece), QTextCursor::KeepAnchor);
                    writer.Write(cursor.selectedText());
                }
            }
            writer.Finish();
            made_ = true;
        }
        return text_;
    }

private:
    QTextDocument* document_;
    int from_;
    int to_;
    bool made_ = false;
    QByteArray text_;
};

// What a copy or a selection of the box puts on the clipboard: plain text only, made when a
// paste asks for it.
class CopiedData final : public QMimeData {
public:
    explicit CopiedData(std::shared_ptr<CopiedText> text) : text_(std::move(text)) {}

    [[nodiscard]] QStringList formats() const override { return {QString::fromLatin1(kPlainText)}; }
    [[nodiscard]] bool hasFormat(const QString& mimeType) const override {
        return mimeType == QLatin1String(kPlainText);
    }

protected:
    [[nodiscard]] QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (mimeType != QLatin1String(kPlainText)) {
            return {};
        }
        const QByteArray& utf8 = text_->Utf8();
        if (type.id() == QMetaType::QString) {
            return QString::fromUtf8(utf8);
        }
        return utf8;
    }

private:
    std::shared_ptr<CopiedText> text_;
};

// Whether a key press only moves the caret, selects, copies or leaves the box.
[[nodiscard]] bool LeavesTextAlone(const QKeyEvent& key) {
    static constexpr QKeySequence::StandardKey kReading[] = {
        QKeySequence::Copy,
        QKeySequence::SelectAll,
        QKeySequence::MoveToNextChar,
        QKeySequence::MoveToPreviousChar,
        QKeySequence::MoveToNextWord,
        QKeySequence::MoveToPreviousWord,
        QKeySequence::MoveToNextLine,
        QKeySequence::MoveToPreviousLine,
        QKeySequence::MoveToNextPage,
        QKeySequence::MoveToPreviousPage,
        QKeySequence::MoveToStartOfLine,
        QKeySequence::MoveToEndOfLine,
        QKeySequence::MoveToStartOfBlock,
        QKeySequence::MoveToEndOfBlock,
        QKeySequence::MoveToStartOfDocument,
        QKeySequence::MoveToEndOfDocument,
        QKeySequence::SelectNextChar,
        QKeySequence::SelectPreviousChar,
        QKeySequence::SelectNextWord,
        QKeySequence::SelectPreviousWord,
        QKeySequence::SelectNextLine,
        QKeySequence::SelectPreviousLine,
        QKeySequence::SelectNextPage,
        QKeySequence::SelectPreviousPage,
        QKeySequence::SelectStartOfLine,
        QKeySequence::SelectEndOfLine,
        QKeySequence::SelectStartOfBlock,
        QKeySequence::SelectEndOfBlock,
        QKeySequence::SelectStartOfDocument,
        QKeySequence::SelectEndOfDocument,
    };
    for (const QKeySequence::StandardKey reading : kReading) {
        if (key.matches(reading)) {
            return true;
        }
    }
    switch (key.key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
            return true;
        default:
            return false;
    }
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
        // Documents of its own, so that one can be kept aside while another is written.
        setDocument(NewDocument());
    }

    ~ListingEdit() override { KeepCopies(); }
    ListingEdit(const ListingEdit&) = delete;
    ListingEdit& operator=(const ListingEdit&) = delete;

    // The document the next text goes into, made before the box changes.
    void Reserve() {
        if (reserved_ == nullptr) {
            reserved_ = NewDocument();
        }
    }

    void Clear() {
        KeepCopies();
        pending_.clear();
        pending_.shrink_to_fit();
        if (isHidden() && shown_ == nullptr) {
            // A hidden box keeps what it showed, should the text that replaces it fail.
            QTextDocument* next = reserved_ != nullptr ? reserved_ : NewDocument();
            reserved_ = nullptr;
            shown_ = document();
            shownCaret_ = textCursor();
            shownScroll_ = {horizontalScrollBar()->value(), verticalScrollBar()->value()};
            setDocument(next);
        } else {
            clear();
        }
        end_ = QTextCursor(document());
    }

    void Revert() {
        if (shown_ == nullptr) {
            return;
        }
        pending_.clear();
        pending_.shrink_to_fit();
        KeepCopies();
        const std::unique_ptr<QTextDocument> partial(document());
        setDocument(shown_);
        shown_ = nullptr;
        setTextCursor(shownCaret_);
        horizontalScrollBar()->setValue(shownScroll_.x());
        verticalScrollBar()->setValue(shownScroll_.y());
        end_ = QTextCursor(document());
    }

    void Append(std::string_view text) {
        pending_ += text;
        if (isVisible() || pending_.size() >= kFlushSize) {
            Flush(false);
        }
    }

    void DropOpeningBreak() {
        Flush(false);
        const QTextBlock first = document()->firstBlock();
        if (first.length() == 1 && first.next().isValid()) {
            KeepCopies();
            QTextCursor(document()).deleteChar();
        }
    }

    // Moves whatever is gathered into the document: the text is whole, nothing more is to come.
    void TakeGathered() { Flush(true); }

    void SetMemoryRoom(std::function<std::uint64_t()> room) { room_ = std::move(room); }

    [[nodiscard]] std::string Text() const {
        QByteArray utf8;
        TextWriter writer(utf8);
        const QString raw = document()->toRawText();
        writer.Write(QStringView(raw).first(
            std::min<qsizetype>(raw.size(), document()->characterCount() - 1)));
        writer.Finish();
        std::string text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        // What is gathered, as it will go into the document.
        std::string_view ready = Ready(pending_);
        while (!ready.empty()) {
            const std::optional<utf8::Decoded> next = utf8::DecodeFirst(ready);
            if (next) {
                text.append(ready.substr(0, next->length));
            } else {
                char bytes[4];
                text.append(bytes, utf8::Encode(utf8::kReplacement, bytes));
            }
            ready.remove_prefix(next ? next->length : 1);
        }
        return text;
    }

    [[nodiscard]] int LineCount() const {
        return document()->blockCount() +
               static_cast<int>(std::count(pending_.begin(), pending_.end(), '\n'));
    }

    void setVisible(bool visible) override {
        if (visible) {
            Flush(false);
            delete shown_;
            shown_ = nullptr;
        }
        QPlainTextEdit::setVisible(visible);
    }

protected:
    // A copy refers to the document until a paste asks for its text or the document changes;
    // selecting and copying a long listing thus costs no time and no memory.
    [[nodiscard]] QMimeData* createMimeDataFromSelection() const override {
        const QTextCursor selection = textCursor();
        const int from = selection.selectionStart();
        const int to = selection.selectionEnd();
        std::erase_if(copies_,
                      [](const std::weak_ptr<CopiedText>& copy) { return copy.expired(); });
        for (const std::weak_ptr<CopiedText>& copy : copies_) {
            if (auto text = copy.lock(); text->Of(*document(), from, to)) {
                return new CopiedData(std::move(text));
            }
        }
        auto text = std::make_shared<CopiedText>(*document(), from, to);
        copies_.push_back(text);
        return new CopiedData(std::move(text));
    }

    // Every way the user changes the text first lets the copies keep what they were made of.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cut)) {
            CutSelection();
            event->accept();
            return;
        }
        if (!LeavesTextAlone(*event)) {
            KeepCopies();
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent* event) override {
        KeepCopies();
        QPlainTextEdit::inputMethodEvent(event);
    }
    void insertFromMimeData(const QMimeData* source) override {
        if (room_ && source->hasText() &&
            static_cast<std::uint64_t>(source->text().size()) * kPastedPeakPerCharacter > room_()) {
            return;
        }
        KeepCopies();
        QPlainTextEdit::insertFromMimeData(source);
    }
    void mousePressEvent(QMouseEvent* event) override {
        const int at = cursorForPosition(event->position().toPoint()).position();
        const QTextCursor selection = textCursor();
        dragFrom_ = event->button() == Qt::LeftButton && selection.hasSelection() &&
                            at >= selection.selectionStart() && at <= selection.selectionEnd()
                        ? std::optional(event->position().toPoint())
                        : std::nullopt;
        QPlainTextEdit::mousePressEvent(event);
    }
    // Dragging the selection away moves it out of the box.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (dragFrom_ && (event->buttons() & Qt::LeftButton) &&
            (event->position().toPoint() - *dragFrom_).manhattanLength() >=
                QApplication::startDragDistance()) {
            KeepCopies();
            dragFrom_.reset();
        }
        QPlainTextEdit::mouseMoveEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        const std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
        for (QAction* action : menu->actions()) {
            const QString name = action->objectName();
            std::function<void()> edit;
            if (name == u"edit-cut") {
                edit = [this] { CutSelection(); };
            } else if (name == u"edit-delete") {
                edit = [this] { textCursor().removeSelectedText(); };
            } else if (name == u"edit-undo") {
                edit = [this] { undo(); };
            } else if (name == u"edit-redo") {
                edit = [this] { redo(); };
            }
            if (edit) {
                disconnect(action, &QAction::triggered, nullptr, nullptr);
                connect(action, &QAction::triggered, this, [this, edit] {
                    KeepCopies();
                    edit();
                });
            }
        }
        menu->exec(event->globalPos());
    }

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
    [[nodiscard]] QTextDocument* NewDocument() {
        const QTextDocument* now = document();
        auto* next = new QTextDocument(this);
        next->setDocumentLayout(new QPlainTextDocumentLayout(next));
        next->setDefaultFont(now->defaultFont());
        next->setDefaultTextOption(now->defaultTextOption());
        next->setDocumentMargin(now->documentMargin());
        next->setUndoRedoEnabled(false);
        return next;
    }

    // Moves the gathered pieces into the document; unless `whole`, a character cut at their end
    // waits for its rest, and a CR there for the LF that the next piece may begin with.
    void Flush(bool whole) {
        const std::string_view ready = whole ? std::string_view(pending_) : Ready(pending_);
        if (ready.empty()) {
            return;
        }
        if (end_.isNull() || end_.document() != document()) {
            end_ = QTextCursor(document());
        }
        // Text added at the end leaves every copy's stretch as it was.
        end_.movePosition(QTextCursor::End);
        end_.insertText(DocumentText(ready));
        pending_.erase(0, ready.size());
    }

    // A cut's own copy holds its text at once, since the text then leaves the box.
    void CutSelection() {
        KeepCopies();
        copy();
        KeepCopies();
        textCursor().removeSelectedText();
        ensureCursorVisible();
    }

    void KeepCopies() const {
        for (const std::weak_ptr<CopiedText>& copy : copies_) {
            if (const auto text = copy.lock()) {
                text->Keep();
            }
        }
        copies_.clear();
    }

    // The document made for the next text, and the one the hidden box showed, with its caret
    // and scroll bars.
    QTextDocument* reserved_ = nullptr;
    QTextDocument* shown_ = nullptr;
    QTextCursor shownCaret_;
    QPoint shownScroll_;
    std::string pending_;
    QTextCursor end_;
    // The copies that still read this box's document.
    mutable std::vector<std::weak_ptr<CopiedText>> copies_;
    std::optional<QPoint> dragFrom_;
    std::function<std::uint64_t()> room_;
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

void RichTextBox::SetMemoryRoom(std::function<std::uint64_t()> room) {
    qt::Listing(*this).SetMemoryRoom(std::move(room));
}

void RichTextBox::Reserve(std::size_t, std::size_t) {
    qt::Listing(*this).Reserve();
}

void RichTextBox::Clear() {
    qt::Listing(*this).Clear();
}

void RichTextBox::Revert() {
    qt::Listing(*this).Revert();
}

void RichTextBox::Append(std::string_view text) {
    qt::Listing(*this).Append(text);
}

void RichTextBox::DropOpeningBreak() {
    qt::Listing(*this).DropOpeningBreak();
}

int RichTextBox::LineCount() const {
    return qt::Listing(*this).LineCount();
}

void RichTextBox::SetTextStart(double twips) {
    qt::ListingEdit& box = qt::Listing(*this);
    const double pixels = twips / kTwipsPerPixel;
    box.document()->setDocumentMargin(std::max<qreal>(0, pixels - box.frameWidth()));
}

double RichTextBox::CharWidthTwips() const {
    return QFontMetricsF(qt::Listing(*this).font()).horizontalAdvance(QLatin1Char('0')) *
           kTwipsPerPixel;
}

// Measured by bench/copy_paste_bench at 1 and 16 MiB: 29 B at the peak, when a paste takes the
// copy's text and the document's UTF-16 text is read whole; a tenth more for other machines.
std::uint64_t RichTextBox::PeakMemoryPerDumpedByte() {
    return 32;
}

}  // namespace toolkit
