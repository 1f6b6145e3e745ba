// The dump window on a screen scaled as Qt scales it (QT_SCALE_FACTOR): the size it has when it
// is shown, which a window manager places it by, is the size it keeps; a window that grows
// after all stays on the work area.

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "driver.h"
#include "frm_process_view.h"
#include "qt/native.h"
#include "view_test_support.h"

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
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_SCALE_FACTOR", NOZOKI_SCALE_FACTOR, 1);
    qputenv("QT_NO_GLIB", "1");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const testsupport::UnansweredMessageGuard guard;
    return RUN_ALL_TESTS();
}
