// Windows on a screen scaled as Qt scales it (QT_SCALE_FACTOR), on an X server of their own: the
// dump window keeps the size it is shown with, which a window manager places it by; the size
// hints let a window manager keep a window's one size; a window that grows after all stays on
// the work area.

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "driver.h"
#include "frm_process_view.h"
#include "menu_bar.h"
#include "qt/native.h"
#include "view_test_support.h"
#include "x_server_main_linux.h"

namespace {

// The window's size, and its native window's, when it is first shown.
class ShownSize final : public QObject {
public:
    explicit ShownSize(QWidget& window) : window_(window) { window.installEventFilter(this); }
    std::optional<QSize> widget;
    std::optional<QSize> native;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Show && !widget) {
            widget = window_.size();
            native = window_.windowHandle() != nullptr ? window_.windowHandle()->size() : QSize();
        }
        return false;
    }

private:
    QWidget& window_;
};

// What a window tells the window manager of its size (WM_NORMAL_HINTS), and the size its X
// window has, in the screen's pixels, read over a connection of the test's own.
struct SizeHints {
    std::uint32_t flags;
    int width, height;  // of the X window
    int minWidth, minHeight, maxWidth, maxHeight;
    int incWidth, incHeight, baseWidth, baseHeight;
};

constexpr std::uint32_t kMinSize = 1U << 4;
constexpr std::uint32_t kMaxSize = 1U << 5;
constexpr std::uint32_t kResizeInc = 1U << 6;
constexpr std::uint32_t kBaseSize = 1U << 8;

[[nodiscard]] std::optional<SizeHints> HintsOf(QWidget& widget) {
    testsupport::ProcessEvents();
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(
        xcb_connect(nullptr, nullptr), xcb_disconnect);
    if (xcb_connection_has_error(c.get()) != 0) {
        return std::nullopt;
    }
    const auto window = static_cast<xcb_window_t>(widget.winId());
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c.get(), xcb_get_geometry(c.get(), window), nullptr), std::free);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
        xcb_get_property_reply(c.get(),
                               xcb_get_property(c.get(), 0, window, XCB_ATOM_WM_NORMAL_HINTS,
                                                XCB_ATOM_WM_SIZE_HINTS, 0, 18),
                               nullptr),
        std::free);
    std::array<std::int32_t, 18> field{};
    if (!geometry || !property ||
        xcb_get_property_value_length(property.get()) < static_cast<int>(sizeof(field))) {
        return std::nullopt;
    }
    std::memcpy(field.data(), xcb_get_property_value(property.get()), sizeof(field));
    return SizeHints{static_cast<std::uint32_t>(field[0]),
                     geometry->width,
                     geometry->height,
                     field[5],
                     field[6],
                     field[7],
                     field[8],
                     field[9],
                     field[10],
                     field[15],
                     field[16]};
}

// The window's one size is its minimum and its maximum, and a window manager that keeps to
// the steps of its increments from its base (its minimum where it names none) reaches it.
void ExpectOneSize(QWidget& widget, const char* when) {
    SCOPED_TRACE(when);
    const std::optional<SizeHints> hints = HintsOf(widget);
    ASSERT_TRUE(hints) << "no size hints could be read";
    ASSERT_EQ(hints->flags & (kMinSize | kMaxSize), kMinSize | kMaxSize);
    EXPECT_EQ(hints->minWidth, hints->width);
    EXPECT_EQ(hints->minHeight, hints->height);
    EXPECT_EQ(hints->maxWidth, hints->width);
    EXPECT_EQ(hints->maxHeight, hints->height);
    if ((hints->flags & kResizeInc) != 0 && hints->incWidth > 0 && hints->incHeight > 0) {
        const bool base = (hints->flags & kBaseSize) != 0;
        EXPECT_EQ((hints->width - (base ? hints->baseWidth : hints->minWidth)) % hints->incWidth, 0)
            << "width " << hints->width << " from base " << hints->baseWidth << " in steps of "
            << hints->incWidth;
        EXPECT_EQ(
            (hints->height - (base ? hints->baseHeight : hints->minHeight)) % hints->incHeight, 0)
            << "height " << hints->height << " from base " << hints->baseHeight << " in steps of "
            << hints->incHeight;
    }
}

class ScaledDumpWindow : public testsupport::TargetSuite {};

TEST_F(ScaledDumpWindow, KeepsTheSizeItWasShownWith) {
    testsupport::FixedPid source{target_->pid()};
    view::frmProcessView window(source, kernel::SystemServices(), machine::AvailableMemory);
    QWidget& widget = *toolkit::qt::WidgetOf(window);
    ShownSize shown(widget);
    window.Show();
    testsupport::Activate(window);
    testsupport::ProcessEvents();
    testsupport::ProcessEvents();
    ASSERT_TRUE(shown.widget) << "the window was never shown";
    EXPECT_EQ(*shown.widget, widget.size()) << "the window changed its size after it was shown";
    EXPECT_EQ(*shown.native, widget.windowHandle()->size());
    EXPECT_EQ(widget.size(), widget.minimumSize());
    EXPECT_EQ(widget.size(), widget.maximumSize());
    ExpectOneSize(widget, "the dump window");
}

TEST(ScaledWindow, KeepsItsOneSizeInTheHintsAsItChanges) {
    toolkit::Window window{"window", 6000, 4500};
    toolkit::MenuBar bar{window};
    bar.AddMenu("menu");
    QWidget& widget = *toolkit::qt::WidgetOf(window);
    window.Show();
    testsupport::ProcessEvents();
    ExpectOneSize(widget, "shown");
    // A pixel more, and two, at each side: odd and even sizes at every scale.
    for (const auto& [width, height] : {std::pair{6015, 4515}, std::pair{6030, 4530}}) {
        window.SetClientSize(width, height);
        ExpectOneSize(widget, "resized");
    }
}

// However it comes to grow once shown, a window at the corner of the work area stays on it.
TEST(ScaledWindow, ThatGrowsOnceShownStaysOnTheWorkArea) {
    toolkit::Window window{"window", 3000, 2250};
    window.Show();
    testsupport::Activate(window);
    QWidget& widget = *toolkit::qt::WidgetOf(window);
    const QRect area = widget.screen()->availableGeometry();
    const QSize frame = widget.frameGeometry().size();
    widget.move(area.right() + 1 - frame.width(), area.bottom() + 1 - frame.height());
    testsupport::ProcessEvents();
    ASSERT_EQ(widget.frameGeometry().bottomRight(), area.bottomRight());

    // As a layout that comes late would.
    widget.setFixedSize(widget.size() + QSize(30, 20));
    testsupport::ProcessEvents();
    EXPECT_TRUE(area.contains(widget.frameGeometry()))
        << "the frame stands at " << widget.frameGeometry().x() << ","
        << widget.frameGeometry().y();
    EXPECT_EQ(widget.frameGeometry().bottomRight(), area.bottomRight());
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::RunOnOwnXServer(argc, argv, [](int& count, char** values) {
        ::setenv("QT_SCALE_FACTOR", NOZOKI_SCALE_FACTOR, 1);
        qputenv("QT_NO_GLIB", "1");
        QApplication app(count, values);
        const testsupport::UnansweredMessageGuard guard;
        return RUN_ALL_TESTS();
    });
}
