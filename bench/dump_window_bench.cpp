// Whole dumps through the real dump window, from the click on 再ダンプ until the listing is laid
// out and painted, at 1, 4 and 16 MiB, against their floor: the least work the design needs,
// done the best way, in plain Qt without any of the program's code. Under the offscreen
// platform unless another is asked for, with the event loop the program runs.

#include <malloc.h>

#include <QAbstractEventDispatcher>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fixture_layout.h"
#include "fixture_process.h"
#include "driver.h"
#include "frm_process_view.h"
#include "kernel.h"
#include "program.h"
#include "qt/native.h"
#include "qt_bench_support.h"
#include "rich_text_box.h"

namespace {

using namespace bench;  // the benchmarks' shared helpers

double Ms(double seconds) {
    return seconds * 1e3;
}

// Watches the passes of the event loop and the paints of one viewport. The watch on the passes
// costs time, so the runs that are timed go without it.
class Watch final : public QObject {
public:
    explicit Watch(QWidget* viewport) : viewport_(viewport) { viewport->installEventFilter(this); }

    void Start(bool passes) {
        painted_ = false;
        firstPass_ = lastPass_ = {};
        longestGap_ = 0;
        if (passes) {
            passes_ = connect(QAbstractEventDispatcher::instance(),
                              &QAbstractEventDispatcher::awake, this, [this] { Pass(); });
        }
    }
    // Handles events until the viewport has painted, then one pass more, which ends the
    // stretch of that paint.
    Clock::time_point UntilPainted() {
        while (!painted_) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        const auto painted = paintedAt_;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        disconnect(passes_);
        return painted;
    }
    // The stretch from `start` to the first pass counts as well.
    [[nodiscard]] double LongestWithoutEvents(Clock::time_point start) const {
        return std::max(longestGap_, Seconds(start, firstPass_));
    }
    // Marks the return of the click: the passes until then are the dump's own.
    void Returned() { lastInDump_ = lastPass_; }
    [[nodiscard]] Clock::time_point FirstPass() const { return firstPass_; }
    [[nodiscard]] Clock::time_point LastPassInDump() const { return lastInDump_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == viewport_ && event->type() == QEvent::Paint && viewport_->isVisible()) {
            painted_ = true;
            paintedAt_ = Clock::now();
        }
        return false;
    }

private:
    void Pass() {
        const auto now = Clock::now();
        if (lastPass_ != Clock::time_point{}) {
            longestGap_ = std::max(longestGap_, Seconds(lastPass_, now));
        }
        if (firstPass_ == Clock::time_point{}) {
            firstPass_ = now;
        }
        lastPass_ = now;
    }

    QWidget* viewport_;
    QMetaObject::Connection passes_;
    bool painted_ = false;
    Clock::time_point paintedAt_;
    Clock::time_point firstPass_;
    Clock::time_point lastPass_;
    Clock::time_point lastInDump_;
    double longestGap_ = 0;
};

std::uint32_t BaseFor(int bytes) {
    return bytes <= static_cast<int>(fixture::kImageSize) ? fixture::kImageBase
                                                          : fixture::kLargeBase;
}

struct DumpRun {
    double clickToReturn = 0;  // read, writing, show
    double returnToPainted = 0;
    double total = 0;
    double freeze = 0;
    double readAndPrepare = 0;  // click to the first pass
    double loop = 0;            // first pass to last pass in the dump
    double end = 0;             // last pass in the dump to the return
    double peakPerByte = 0;
    double keptPerByte = 0;
    double cancelToBack = 0;
};

class DumpWindow {
public:
    explicit DumpWindow(view::frmProcessView& window)
        : window_(window),
          address_(Find<QLineEdit>(*toolkit::qt::WidgetOf(window), "txtAddress")),
          bytes_(Find<QLineEdit>(*toolkit::qt::WidgetOf(window), "txtBytes")),
          dump_(Find<QPushButton>(*toolkit::qt::WidgetOf(window), "cmdDump")),
          cancel_(Find<QPushButton>(*toolkit::qt::WidgetOf(window), "cmdCancel")),
          box_(Find<QAbstractScrollArea>(*toolkit::qt::WidgetOf(window), "rtxtProcessDump")),
          watch_(box_->viewport()) {}

    // One dump of `bytes`; with `passes` the event loop's passes are watched; with a
    // `cancelAfter` the dump is cancelled that long after the click.
    DumpRun Dump(int bytes, bool passes, double cancelAfter = -1) {
        Request(BaseFor(1024), 1024);  // the listing before is small, and gone from memory
        watch_.UntilPainted();
        ResetPeak();
        const double before = StatusBytes("VmRSS:");

        Clock::time_point cancelledAt{};
        if (cancelAfter >= 0) {
            QTimer::singleShot(static_cast<int>(cancelAfter * 1e3), [&] {
                cancelledAt = Clock::now();
                QTest::mouseClick(cancel_, Qt::LeftButton);
            });
        }
        watch_.Start(passes);
        address_->setText(QString::number(BaseFor(bytes), 16));
        bytes_->setText(QString::number(bytes));
        const auto start = Clock::now();
        QTest::mouseClick(dump_, Qt::LeftButton);
        const auto returned = Clock::now();
        watch_.Returned();
        const auto painted = watch_.UntilPainted();

        DumpRun run;
        run.clickToReturn = Seconds(start, returned);
        run.returnToPainted = Seconds(returned, painted);
        run.total = Seconds(start, painted);
        run.peakPerByte = (StatusBytes("VmHWM:") - before) / bytes;
        run.keptPerByte = (StatusBytes("VmRSS:") - before) / bytes;
        if (passes) {
            run.freeze = watch_.LongestWithoutEvents(start);
            run.readAndPrepare = Seconds(start, watch_.FirstPass());
            run.loop = Seconds(watch_.FirstPass(), watch_.LastPassInDump());
            run.end = Seconds(watch_.LastPassInDump(), returned);
        }
        if (cancelAfter >= 0) {
            // A dump that ended before its cancel has no cancel time.
            run.cancelToBack = cancelledAt == Clock::time_point{} || cancelledAt > returned
                                   ? -1
                                   : Seconds(cancelledAt, painted);
        }
        const int lines = dynamic_cast<const toolkit::RichTextBox*>(
                              testsupport::FindControl(window_, "rtxtProcessDump"))
                              ->LineCount();
        if (cancelAfter < 0 && lines != bytes / 16) {
            std::fprintf(stderr, "the dump of %d bytes did not complete\n", bytes);
            std::exit(1);
        }
        return run;
    }

private:
    void Request(std::uint32_t base, int bytes) {
        address_->setText(QString::number(base, 16));
        bytes_->setText(QString::number(bytes));
        watch_.Start(false);
        QTest::mouseClick(dump_, Qt::LeftButton);
    }

    view::frmProcessView& window_;
    QLineEdit* address_;
    QLineEdit* bytes_;
    QPushButton* dump_;
    QPushButton* cancel_;
    QAbstractScrollArea* box_;
    Watch watch_;
};

struct FloorRun {
    double passes = 0;
    double build = 0;
    double set = 0;
    double showToPainted = 0;
    double total = 0;
    double freeze = 0;  // the longest of the set and the show
};

// The least a dump must do: a look at the clock per byte and a bare pass of the event loop at the
// rate the toolkit looks at its queue, the listing's text built
// straight into its final form, one set into a hidden box of the same kind and settings, and
// the show with its layout and paint.
class Floor {
public:
    explicit Floor(QWidget& like)
        : box_(new QPlainTextEdit(&window_)), watch_((Prepare(like), box_->viewport())) {}

    FloorRun Run(const std::string& hex, std::uint32_t start) {
        box_->clear();
        box_->hide();
        QTest::qWait(10);
        watch_.Start(false);
        const int bytes = static_cast<int>(hex.size() / 2);
        const auto t0 = Clock::now();
        auto lastLook = Clock::time_point();
        for (int i = 0; i < bytes; ++i) {
            const auto now = Clock::now();
            if (now - lastLook >= toolkit::kQueueLookInterval) {
                lastLook = now;
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            }
        }
        const auto t1 = Clock::now();
        const QString text = Listing(hex, start);
        const auto t2 = Clock::now();
        box_->setPlainText(text);
        const auto t3 = Clock::now();
        box_->show();
        const auto painted = watch_.UntilPainted();
        FloorRun run;
        run.passes = Seconds(t0, t1);
        run.build = Seconds(t1, t2);
        run.set = Seconds(t2, t3);
        run.showToPainted = Seconds(t3, painted);
        run.total = Seconds(t0, painted);
        run.freeze = std::max(run.set, run.showToPainted);
        if (box_->blockCount() != bytes / 16) {
            std::fprintf(stderr, "the floor's box holds %d lines\n", box_->blockCount());
            std::exit(1);
        }
        return run;
    }

private:
    void Prepare(QWidget& like) {
        const auto* box = Find<QWidget>(like, "rtxtProcessDump");
        window_.setFixedSize(like.size());
        box_->setGeometry(box->geometry());
        box_->setFont(box->font());
        box_->setLineWrapMode(QPlainTextEdit::NoWrap);
        box_->setUndoRedoEnabled(false);
        // The best way in plain Qt: with its scroll bar there all along, the box keeps its
        // width, and showing it lays out only the lines in view.
        box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        window_.show();
    }

    static QString Listing(const std::string& hex, std::uint32_t start) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        const std::size_t bytes = hex.size() / 2;
        const std::size_t lines = bytes / 16;
        QString text(static_cast<qsizetype>(lines * 59 - 1), Qt::Uninitialized);
        QChar* out = text.data();
        const char* in = hex.data();
        for (std::size_t line = 0; line < lines; ++line) {
            const auto address = static_cast<std::uint32_t>(start + 16 * line);
            if (line > 0) {
                *out++ = u'\n';
            }
            for (int digit = 0; digit < 8; ++digit) {
                *out++ = QLatin1Char(kDigits[(address >> (28 - 4 * digit)) & 0x0F]);
            }
            *out++ = u' ';
            *out++ = u' ';
            for (int field = 0; field < 16; ++field) {
                *out++ = QLatin1Char(*in++);
                *out++ = QLatin1Char(*in++);
                *out++ = u' ';
            }
        }
        return text;
    }

    QWidget window_;
    QPlainTextEdit* box_;
    Watch watch_;
};

const char* Met(bool met) {
    return met ? "met" : "NOT MET";
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_NO_GLIB", "1", 0);  // as the program; an empty value measures GLib's loop
    QApplication app(argc, argv);
    testsupport::FixtureProcess target;
    FixedPid source;
    source.pid = target.pid();
    view::frmProcessView window(source);
    window.Show();
    static_cast<void>(QTest::qWaitForWindowExposed(toolkit::qt::WidgetOf(window)));
    DumpWindow dumps(window);
    Floor floor(*toolkit::qt::WidgetOf(window));

    std::printf("event loop: %s on %s\n",
                QAbstractEventDispatcher::instance()->metaObject()->className(),
                qPrintable(QGuiApplication::platformName()));

    const int sizes[] = {kMiB, 4 * kMiB, 16 * kMiB};
    std::vector<DumpRun> timed;
    std::vector<DumpRun> watched;
    std::vector<FloorRun> floors;
    for (const int bytes : sizes) {
        // The median of three at 1 MiB, where the targets are tightest.
        std::vector<DumpRun> runs;
        for (int i = 0; i < (bytes == kMiB ? 3 : 1); ++i) {
            runs.push_back(dumps.Dump(bytes, false));
        }
        std::sort(runs.begin(), runs.end(),
                  [](const DumpRun& a, const DumpRun& b) { return a.total < b.total; });
        timed.push_back(runs[runs.size() / 2]);
        watched.push_back(dumps.Dump(bytes, true));
        floors.push_back(floor.Run(window.state().HexText, BaseFor(bytes)));
    }

    std::printf(
        "dump, click to listing painted, against its floor (n looks at the clock and a bare\n"
        "event-loop pass a millisecond,\n"
        "the listing text built, one set into a hidden box of the same kind, show,\n"
        "layout and paint):\n");
    for (std::size_t i = 0; i < timed.size(); ++i) {
        const DumpRun& d = timed[i];
        const DumpRun& w = watched[i];
        const FloorRun& f = floors[i];
        const int mib = sizes[i] / kMiB;
        std::printf("  %2d MiB: dump %.3f s (to return %.3f, to painted %.1f ms), %.3f us/byte\n",
                    mib, d.total, d.clickToReturn, Ms(d.returnToPainted), d.total / sizes[i] * 1e6);
        std::printf(
            "          phases: read and prepare %.1f ms, writing %.3f s, end %.1f ms, "
            "show to painted %.1f ms\n",
            Ms(w.readAndPrepare), w.loop, Ms(w.end), Ms(w.returnToPainted));
        std::printf(
            "          floor %.3f s: passes %.3f s, build %.1f ms, set %.1f ms, show to "
            "painted %.1f ms; dump / floor %.2f\n",
            f.total, f.passes, Ms(f.build), Ms(f.set), Ms(f.showToPainted), d.total / f.total);
        std::printf("          longest without event handling: %.1f ms (floor %.1f ms)\n",
                    Ms(w.freeze), Ms(f.freeze));
        std::printf("          memory per byte dumped: peak %.1f B, kept %.1f B\n", d.peakPerByte,
                    d.keptPerByte);
    }

    std::vector<double> cancels;
    std::printf("cancel to box back in a 1 MiB dump:");
    for (const double at : {0.05, 0.25, 0.5, 0.75}) {
        const double took = dumps.Dump(kMiB, false, at * timed[0].clickToReturn).cancelToBack;
        if (took >= 0) {
            cancels.push_back(took);
            std::printf(" at %.0f%% %.1f ms", at * 100, Ms(took));
        } else {
            std::printf(" at %.0f%% (done before the cancel)", at * 100);
        }
    }
    std::printf("\n");

    const double maxPeak =
        std::max({timed[0].peakPerByte, timed[1].peakPerByte, timed[2].peakPerByte});
    const double maxCancel =
        cancels.empty() ? 1e9 : *std::max_element(cancels.begin(), cancels.end());
    const double ratio4 = timed[1].total / timed[0].total;
    const double ratio16 = timed[2].total / timed[0].total;
    const double floorRatio = timed[0].total / floors[0].total;
    std::printf("targets:\n");
    std::printf("  1 MiB dump on screen %.3f s, target <= 0.8 s: %s\n", timed[0].total,
                Met(timed[0].total <= 0.8));
    std::printf("  1 MiB dump / its floor %.2f, target <= 1.25: %s\n", floorRatio,
                Met(floorRatio <= 1.25));
    std::printf("  longest freeze at 1 MiB %.1f ms, target <= 30 ms: %s\n", Ms(watched[0].freeze),
                Met(watched[0].freeze <= 0.030));
    std::printf("  longest freeze at 16 MiB %.1f ms, target <= 100 ms: %s\n", Ms(watched[2].freeze),
                Met(watched[2].freeze <= 0.100));
    std::printf("  cancel to box back in a 1 MiB dump, at most %.1f ms, target <= 30 ms: %s\n",
                Ms(maxCancel), Met(maxCancel <= 0.030));
    std::printf("  peak memory per byte dumped, at most %.1f B, target <= 20 B: %s\n", maxPeak,
                Met(maxPeak <= 20));
    std::printf("  4 MiB / 1 MiB time %.2f, target 3.6 to 4.4: %s\n", ratio4,
                Met(ratio4 >= 3.6 && ratio4 <= 4.4));
    std::printf("  16 MiB / 1 MiB time %.2f, target 14.4 to 17.6: %s\n", ratio16,
                Met(ratio16 >= 14.4 && ratio16 <= 17.6));
    return 0;
}
