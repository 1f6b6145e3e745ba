// The test driver on Qt: input through QTest, which hands events to Qt as the window system
// would.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "driver.h"
#include "qt/native.h"

namespace testsupport {

// Drives a Qt program from inside its own process: input goes to the widget that WidgetOf() finds
// behind a toolkit object, and questions about place, font or pixels are read back from that
// widget. Clicks and key presses are handled before the call returns, while QueueClicks() and
// Later() leave work for the event loop. Keys go to an open popup first, then to the focused
// widget, so Activate() has to come before typing. Message boxes block the code that opens them,
// so they are answered from timers; LiveAnswerers() is the count by which the guard knows whether
// an answerer will take a box.
const bool kF10OpensTheFirstMenu = true;

namespace {

using toolkit::qt::WidgetOf;

// Qt has no separate key codes for keypad digits: a keypad 7 is Key_7 with KeypadModifier, so the
// keypad counts as one more held modifier here.
[[nodiscard]] Qt::KeyboardModifiers QtModifiers(Modifiers held) {
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ShiftModifier, held.shift);
    modifiers.setFlag(Qt::ControlModifier, held.ctrl);
    modifiers.setFlag(Qt::AltModifier, held.alt);
    modifiers.setFlag(Qt::MetaModifier, held.meta);
    modifiers.setFlag(Qt::KeypadModifier, held.keypad);
    return modifiers;
}

// The key and the text a press of it types, as X11 reports them.
[[nodiscard]] std::pair<Qt::Key, QString> QtKey(const KeyPress& press) {
    // Return and KeypadEnter type the same "\r" and differ in the Qt key alone. Letter has no
    // entry, and at() throws std::out_of_range for a key that is missing here, so a new Key value
    // needs a line in this table.
    static const std::map<Key, std::pair<Qt::Key, const char*>> kKeys = {
        {Key::Return, {Qt::Key_Return, "\r"}},
        {Key::KeypadEnter, {Qt::Key_Enter, "\r"}},
        {Key::Space, {Qt::Key_Space, " "}},
        {Key::Backspace, {Qt::Key_Backspace, "\b"}},
        {Key::Delete, {Qt::Key_Delete, "\x7f"}},
        {Key::Tab, {Qt::Key_Tab, "\t"}},
        {Key::Up, {Qt::Key_Up, ""}},
        {Key::Down, {Qt::Key_Down, ""}},
        {Key::Left, {Qt::Key_Left, ""}},
        {Key::Right, {Qt::Key_Right, ""}},
        {Key::End, {Qt::Key_End, ""}},
        {Key::Escape, {Qt::Key_Escape, "\x1b"}},
        {Key::F10, {Qt::Key_F10, ""}},
        {Key::Alt, {Qt::Key_Alt, ""}},
    };
    // A named key types the text of the table unless the press brings text of its own, which then
    // wins.
    if (press.key != Key::Letter) {
        const auto& [key, text] = kKeys.at(press.key);
        return {key, press.text.empty() ? QString::fromLatin1(text)
                                        : QString::fromStdString(press.text)};
    }
    const QString text = QString::fromStdString(press.text);
    // Decoded to UCS-4 so that a character outside the basic plane counts as one. Empty text gives
    // 0, which matches none of the ranges below and leaves Key_unknown with no text.
    const char32_t c = text.isEmpty() ? 0 : text.toUcs4().front();
    Qt::Key key = Qt::Key_unknown;
    if (c >= 'a' && c <= 'z') {
        // Qt's letter keys follow one another from Key_A, so 'c' becomes Key_A + 2, which is
        // Key_C.
        key = static_cast<Qt::Key>(Qt::Key_A + (c - 'a'));
    } else if (c >= 0x20 && c < 0x7F) {
        // For other printable ASCII the Qt key has the value of the character itself: '1' is 0x31,
        // which is Key_1. Characters beyond ASCII keep Key_unknown and are carried by their text.
        key = static_cast<Qt::Key>(QChar::toUpper(c));
    }
    // A Ctrl chord types a control character; Alt, AltGr and Meta type the character itself.
    if (press.held.ctrl && !press.held.alt && c >= 'a' && c <= 'z') {
        // Ctrl+C, for example, types 'c' - 'a' + 1 = 3.
        return {key, QString(QChar(static_cast<char16_t>(c - 'a' + 1)))};
    }
    return {key, text};
}

// A text area's pointer is its viewport's.
[[nodiscard]] QWidget* TextArea(QWidget* widget) {
    // The viewport is taken only if a cursor was set on it. Any other widget, a scroll area
    // without such a viewport included, stands for itself.
    auto* area = qobject_cast<QAbstractScrollArea*>(widget);
    return area != nullptr && area->viewport()->testAttribute(Qt::WA_SetCursor) ? area->viewport()
                                                                                : widget;
}

}  // namespace

void Activate(toolkit::Window& window) {
    QWidget* widget = WidgetOf(window);
    widget->activateWindow();
    // Waits with events running until the window is active or Qt's timeout passes. Without an
    // active window focusWidget() can be null, and Press() and Commit() would then throw.
    if (!QTest::qWaitForWindowActive(widget)) {
        throw std::runtime_error("the window did not become active");
    }
}

void Click(toolkit::Control& control) {
    // With no position given, QTest clicks the centre of the widget.
    QTest::mouseClick(WidgetOf(control), Qt::LeftButton);
}

void ClickRow(toolkit::ListBox& list, int row, bool twice) {
    auto* widget = static_cast<QListWidget*>(WidgetOf(list));
    // Scrolling comes first because visualItemRect() gives the row's place as scrolled now. That
    // place is in viewport coordinates, which is why the viewport gets the click and not the list
    // widget.
    widget->scrollToItem(widget->item(row));
    const QPoint at = widget->visualItemRect(widget->item(row)).center();
    if (twice) {
        QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {}, at);
    } else {
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, at);
    }
}

void ClickRow(toolkit::ListView& list, int row, bool twice) {
    auto* widget = static_cast<QTreeWidget*>(WidgetOf(list));
    widget->scrollToItem(widget->topLevelItem(row));
    // Taken after the scroll, as the rectangle moves with the contents. The row counts top-level
    // items from 0.
    const QPoint at = widget->visualItemRect(widget->topLevelItem(row)).center();
    if (twice) {
        // A double-click comes after a first click, as from the mouse.
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(widget->viewport(), Qt::LeftButton, {}, at);
    } else {
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, at);
    }
}

void QueueClicks(toolkit::Control& control, int clicks) {
    QWidget* widget = WidgetOf(control);
    const QPoint at = widget->rect().center();
    for (int click = 0; click < clicks; ++click) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            // Posted and not sent, so that the clicks are all in the queue before the first is
            // handled: two clicks leave four events waiting. Qt owns a posted event and deletes it
            // after delivery.
            QCoreApplication::postEvent(
                widget, new QMouseEvent(type, at, widget->mapToGlobal(at), Qt::LeftButton, held,
                                        Qt::NoModifier));
        }
    }
}

void ClickArrow(toolkit::Control& spinner, int direction) {
    // The arrows are found by object name, so the spinner's tool buttons have to be called "up"
    // and "down". A direction of 0 counts as down.
    auto* arrow = WidgetOf(spinner)->findChild<QToolButton*>(direction > 0 ? "up" : "down");
    QTest::mouseClick(arrow, Qt::LeftButton);
}

void Press(const KeyPress& press) {
    const auto [key, text] = QtKey(press);
    // An open menu has the keyboard grabbed.
    QWidget* focused = QApplication::activePopupWidget();
    if (focused == nullptr) {
        focused = QApplication::focusWidget();
    }
    if (focused == nullptr) {
        throw std::runtime_error("no control has the focus");
    }
    // The press is const, so its modifiers are copied before Alt is added: the Alt key itself is
    // sent with AltModifier set.
    Modifiers held = press.held;
    held.alt = held.alt || press.key == Key::Alt;
    QTest::sendKeyEvent(QTest::Click, focused, key, text, QtModifiers(held));
}

void PressAll(const std::vector<KeyPress>& keys) {
    // Qt's menus take keys in the program's own event loop: each is handled in turn.
    for (const KeyPress& key : keys) {
        // Press() looks up the target anew for every key. After F10 has opened a menu, the Down
        // that follows finds that menu as the active popup.
        Press(key);
        QApplication::processEvents();
    }
    // A menu left open would take the keys of whatever the test does next, so it is closed as well
    // as reported.
    if (QWidget* menu = QApplication::activePopupWidget()) {
        ADD_FAILURE() << "a menu is still open after the keys";
        menu->close();
    }
}

void Press(Key key, Modifiers held) {
    // The empty text lets QtKey() take the text from its table. Key::Letter has no text there and
    // needs the other overload.
    Press(KeyPress{key, held, {}});
}

void Type(std::string_view characters) {
    // Goes byte by byte, so the characters have to be ASCII; longer UTF-8 sequences belong in
    // Commit().
    for (const char c : characters) {
        Press(KeyPress{c == ' ' ? Key::Space : Key::Letter, {}, std::string(1, c)});
    }
}

void Commit(std::string_view text) {
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr) {
        throw std::runtime_error("no control has the focus");
    }
    // Nothing is being composed, hence the empty preedit text and attribute list; the text arrives
    // as one finished commit. sendEvent() delivers it before returning, so the event can live on
    // the stack.
    QInputMethodEvent commit(QString(), {});
    commit.setCommitString(QString::fromStdString(std::string(text)));
    QCoreApplication::sendEvent(focused, &commit);
}

void CloseBox(toolkit::Window& window) {
    // close() asks the window through a close event, which the window may refuse, so it can still
    // be open afterwards.
    WidgetOf(window)->close();
}

void SetClipboard(std::string_view text) {
    QGuiApplication::clipboard()->setText(toolkit::qt::FromUtf8(text));
}

std::string ClipboardText() {
    return QGuiApplication::clipboard()->text().toStdString();
}

std::string AsCopied(std::string_view text) {
    std::string copied;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Drops the "\r" of a "\r\n" pair: "a\r\nb" becomes "a\nb". A lone "\r" stays, and at the
        // last character substr() gives one character, which can't match.
        if (text.substr(at, 2) != "\r\n") {
            copied += text[at];
        }
    }
    return copied;
}

void ProcessEvents() {
    QApplication::processEvents();
}

void Later(int milliseconds, std::function<void()> step) {
    QTimer::singleShot(milliseconds, std::move(step));
}

int RunEventLoop() {
    return QApplication::exec();
}

void Quit(int status) {
    // exit() acts on a running event loop and does nothing before exec() has started, so call this
    // from a step or handler that the loop runs. The status becomes the result of RunEventLoop().
    QApplication::exit(status);
}

std::vector<toolkit::Window*> AllWindows() {
    std::vector<toolkit::Window*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Qt's top-level widgets also include menus and message boxes; those with no toolkit
        // window behind them are left out.
        if (toolkit::Window* window = toolkit::qt::WindowOf(widget)) {
            windows.push_back(window);
        }
    }
    return windows;
}

std::vector<toolkit::Window*> ShownWindows() {
    std::vector<toolkit::Window*> windows;
    for (toolkit::Window* window : AllWindows()) {
        if (window->IsVisible()) {
            windows.push_back(window);
        }
    }
    return windows;
}

PixelRect PlaceOf(const toolkit::Control& control) {
    const QRect place = WidgetOf(control)->geometry();
    return {place.x(), place.y(), place.width(), place.height()};
}

PixelRect ScreenPlaceOf(const toolkit::Window& window) {
    // The frame includes the title bar and borders, which geometry() would leave out.
    const QRect frame = WidgetOf(window)->frameGeometry();
    return {frame.x(), frame.y(), frame.width(), frame.height()};
}

PixelRect ScreenPlaceOf(const toolkit::Control& control) {
    const QWidget* widget = WidgetOf(control);
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return {at.x(), at.y(), widget->width(), widget->height()};
}

PixelRect WorkAreaOf(const toolkit::Window& window) {
    // The screen's area less what panels and docks reserve, for the screen the window is on.
    const QRect area = WidgetOf(window)->screen()->availableGeometry();
    return {area.x(), area.y(), area.width(), area.height()};
}

void MoveWindowTo(toolkit::Window& window, int left, int top) {
    // For a top-level widget move() places the corner of the frame, the same corner that
    // ScreenPlaceOf() reports.
    WidgetOf(window)->move(left, top);
    QApplication::processEvents();
}

PixelRect ClientAreaOf(const toolkit::Window& window) {
    const QSize size = window.native().client->size();
    return {0, 0, size.width(), size.height()};
}

bool HorizontalBarShown(const toolkit::Control& box) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(WidgetOf(box));
    if (area == nullptr) {
        throw std::runtime_error("the control has no scroll bars");
    }
    // Asks whether the bar would show if the area did, so the answer also holds while the window
    // is hidden.
    return area->horizontalScrollBar()->isVisibleTo(area);
}

ShownImage ShownPixels(const toolkit::Control& control, bool repainted) {
    QWidget* widget = WidgetOf(control);
    QWidget* window = widget->window();
    if (repainted) {
        // repaint() paints at once, where update() would wait for the event loop.
        window->repaint();
    }
    QApplication::processEvents();
    // The window's widgets as they paint that area, whatever stands over the control.
    const QImage image = window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    // The size comes from the image and not from the widget, because grab() gives device pixels:
    // on a screen scaled by 2 the image is twice as wide and high.
    ShownImage shown{image.width(), image.height(), {}};
    shown.pixels.reserve(static_cast<std::size_t>(image.width()) *
                         static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Row by row from the top, so pixel (x, y) is at y * width + x. The mask drops the
            // alpha byte and leaves 0xRRGGBB.
            shown.pixels.push_back(image.pixel(x, y) & 0xFFFFFFU);
        }
    }
    return shown;
}

bool TextShownWhole(const toolkit::Control& box) {
    if (const auto* label = qobject_cast<const QLabel*>(WidgetOf(box))) {
        return QFontMetricsF(label->font()).horizontalAdvance(label->text()) <=
               label->contentsRect().width();
    }
    const auto* edit = qobject_cast<const QLineEdit*>(WidgetOf(box));
    if (edit == nullptr) {
        throw std::runtime_error("the control is no text box");
    }
    // Where QLineEdit lays its text: inside the frame and the text margins, 2 pixels in on
    // either side.
    QStyleOptionFrame frame;
    // The style works out the contents from this option, so it has to carry the edit's own state,
    // frame width and sunken look.
    frame.initFrom(edit);
    frame.lineWidth = edit->hasFrame()
                          ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit)
                          : 0;
    frame.state |= QStyle::State_Sunken;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit) -
        edit->textMargins();
    constexpr int kHorizontalMargin = 2;
    // With contents 100 pixels wide, 96 are left for the text: an advance of 96 fits and 96.5 does
    // not.
    return QFontMetricsF(edit->font()).horizontalAdvance(edit->text()) <=
           contents.width() - 2 * kHorizontalMargin;
}

FontSeen FontOf(const toolkit::Control& control) {
    const QFont font = WidgetOf(control)->font();
    // QFontInfo describes the font that was really matched, which may differ from the one asked
    // for.
    const QFontInfo info(font);
    const QFontMetricsF metrics(font);
    bool oneWidth = true;
    for (const char c : std::string_view("0123456789ABCDEF+ ")) {
        // Each sample's advance has to equal that of '0' exactly; one that differs settles the
        // answer as false.
        oneWidth = oneWidth && metrics.horizontalAdvance(QLatin1Char(c)) ==
                                   metrics.horizontalAdvance(QLatin1Char('0'));
    }
    return {info.family().toStdString(), info.pointSizeF(), oneWidth};
}

bool BusyPointerSet(const toolkit::Window& window) {
    const QWidget* widget = WidgetOf(window);
    // A widget without a cursor of its own reports the one it inherits, so the attribute is
    // checked too.
    return widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::WaitCursor;
}

bool BusyPointerOver(const toolkit::Control& control) {
    // An inherited cursor counts here: a wait cursor on the window shows over a control that sets
    // none.
    return TextArea(WidgetOf(control))->cursor().shape() == Qt::WaitCursor;
}

namespace {

// How many MessageAnswerers live now: the guard leaves the boxes to them.
int& LiveAnswerers() {
    static int live = 0;
    return live;
}

[[nodiscard]] SeenMessage SeenIn(const QMessageBox& box) {
    const QWidget* owner = box.parentWidget();
    return {box.text().toStdString(), box.windowTitle().toStdString(),
            box.icon() == QMessageBox::Warning, box.standardButtons() == QMessageBox::Ok,
            owner != nullptr && owner->isVisible()};
}

void Close(QMessageBox& box) {
    QAbstractButton* ok = box.button(QMessageBox::Ok);
    // With no OK button the box is rejected, so that its exec() returns and the test goes on.
    if (ok != nullptr) {
        QTest::mouseClick(ok, Qt::LeftButton);
    } else {
        box.reject();
    }
}

}  // namespace

struct MessageAnswerer::Native {
    explicit Native(MessageAnswerer& answerer) {
        ++LiveAnswerers();
        poll.setInterval(5);
        // The box's nested event loop still fires this timer while the code that opened the box is
        // blocked. The answerer owns this object, so the reference stays good as long as the timer
        // lives.
        QObject::connect(&poll, &QTimer::timeout, [&answerer] { Answer(answerer); });
        poll.start();
    }
    ~Native() { --LiveAnswerers(); }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    static void Answer(MessageAnswerer& answerer) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        // Recorded before the click, as the click ends the box and the code that showed it may
        // then destroy it.
        answerer.seen.push_back(SeenIn(*box));
        Close(*box);
    }

    QTimer poll;
};

MessageAnswerer::MessageAnswerer() : native_(std::make_unique<Native>(*this)) {}

MessageAnswerer::~MessageAnswerer() = default;

// Watches every box as it is shown; the failure and the click come once the box's own event
// loop runs, as a person's click would.
struct UnansweredMessageGuard::Native : QObject {
    // A filter on the application object sees the events of every object in its thread, so boxes
    // need no registration.
    Native() { QApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box != nullptr && event->type() == QEvent::Show && LiveAnswerers() == 0) {
            // With the box as context, Qt drops the call if the box is destroyed before its turn
            // comes.
            QTimer::singleShot(0, box, [box] {
                const SeenMessage seen = SeenIn(*box);
                ADD_FAILURE() << "a message box came up that no MessageAnswerer answers: title \""
                              << seen.title << "\", text \"" << seen.text << "\"";
                Close(*box);
            });
        }
        // The event is only watched; returning true would keep the box from handling its own show
        // event.
        return false;
    }
};

UnansweredMessageGuard::UnansweredMessageGuard() : native_(std::make_unique<Native>()) {}

UnansweredMessageGuard::~UnansweredMessageGuard() = default;

}  // namespace testsupport
