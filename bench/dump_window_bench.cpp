// Whole dumps through the real dump window, from the click on 再ダンプ until the listing is laid
// out and painted, at 1, 4 and 16 MiB, against their physical floor: the range read and printed
// as a table into memory, none of the program's code; and the longest the window goes without
// handling events, a ping every millisecond, up to 64 MiB. On an X server of its own (an Xvfb,
// with Qt's xcb platform) and the event loop the program runs. Ends with the targets met, and
// exits with status 1 when one is not.

#include <malloc.h>
#include <sys/uio.h>

#include <QAbstractEventDispatcher>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"
#include "fixture_layout.h"
#include "fixture_process.h"
#include "frm_process_view.h"
#include "kernel.h"
#include "program.h"
#include "qt/native.h"
#include "qt_bench_support.h"
#include "rich_text_box.h"
#include "table_printer.h"
#include "x_server_linux.h"

namespace {

using namespace bench;  // the benchmarks' shared helpers

double Ms(double seconds) {
    return seconds * 1e3;
}

// Watches the passes of the event loop and the paints of one viewport. The watch on the passes
// costs time, so the runs that are timed go without it. While it watches them, a timer pings the
// loop every millisecond, so that a loop that waits for events shows as one that answers.
class Watch final : public QObject {
public:
    explicit Watch(QWidget* viewport) : viewport_(viewport) {
        viewport->installEventFilter(this);
        ping_.setTimerType(Qt::PreciseTimer);
        ping_.setInterval(1);
        connect(&ping_, &QTimer::timeout, this, [] {});
    }

    void Start(bool passes) {
        painted_ = false;
        firstPass_ = lastPass_ = {};
        longestGap_ = 0;
        if (passes) {
            passes_ = connect(QAbstractEventDispatcher::instance(),
                              &QAbstractEventDispatcher::awake, this, [this] { Pass(); });
            ping_.start();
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
        ping_.stop();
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
    QTimer ping_;
    QMetaObject::Connection passes_;
    bool painted_ = false;
    Clock::time_point paintedAt_;
    Clock::time_point firstPass_;
    Clock::time_point lastPass_;
    Clock::time_point lastInDump_;
    double longestGap_ = 0;
};

constexpr int kLongest = 64 * kMiB;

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
    double loop = 0;            // first pass to last pass in the dump: the read, the writing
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
            // Only while the listing is written: during the read a cancel gives the read up with a
            // message that nobody here would answer.
            QTimer::singleShot(static_cast<int>(cancelAfter * 1e3), [&] {
                if (dump_->text() == QStringLiteral("読み込み中です・・・")) {
                    cancelledAt = Clock::now();
                    QTest::mouseClick(cancel_, Qt::LeftButton);
                }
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
            // A dump that ended before its cancel, or was read meanwhile, has no cancel time.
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
    double read = 0;
    double print = 0;
    double total = 0;
};

// The physical floor of a dump: the range read by process_vm_readv and printed as the same
// listing into memory by a plain table printer, none of the program's code.
class Floor {
public:
    explicit Floor(pid_t pid) : pid_(pid) {}

    FloorRun Run(std::uint64_t start, int bytes) {
        const auto t0 = Clock::now();
        std::vector<unsigned char> block(static_cast<std::size_t>(bytes));
        iovec local{block.data(), block.size()};
        iovec remote{reinterpret_cast<void*>(static_cast<std::uintptr_t>(start)), block.size()};
        if (::process_vm_readv(pid_, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(bytes)) {
            std::fprintf(stderr, "the floor's read failed\n");
            std::exit(1);
        }
        const auto t1 = Clock::now();
        const std::string text = bench::PrintTable<char>(block, static_cast<std::uint32_t>(start));
        const auto t2 = Clock::now();
        sink_ += text[text.size() / 2];  // the text is used, so that it is made
        return FloorRun{
            .read = Seconds(t0, t1), .print = Seconds(t1, t2), .total = Seconds(t0, t2)};
    }

private:
    pid_t pid_;
    std::string sink_;
};

const char* Met(bool met) {
    return met ? "met" : "NOT MET";
}

}  // namespace

int main(int argc, char** argv) {
    const testsupport::XServer server;
    if (!testsupport::ShowQtOn(server)) {
        return 1;
    }
    ::setenv("QT_NO_GLIB", "1", 0);  // as the program; an empty value measures GLib's loop
    QApplication app(argc, argv);
    testsupport::FixtureProcess target;
    FixedPid source;
    source.pid = target.pid();
    view::frmProcessView window(source);
    window.Show();
    static_cast<void>(QTest::qWaitForWindowExposed(toolkit::qt::WidgetOf(window)));
    DumpWindow dumps(window);
    Floor floor(target.pid());

    std::printf("event loop: %s on %s\n",
                QAbstractEventDispatcher::instance()->metaObject()->className(),
                qPrintable(QGuiApplication::platformName()));

    // Medians of five rounds, each size's dump right beside its floor.
    constexpr int kRounds = 5;
    const int sizes[] = {kMiB, 4 * kMiB, 16 * kMiB};
    std::vector<std::vector<DumpRun>> timed(std::size(sizes));
    std::vector<std::vector<FloorRun>> floors(std::size(sizes));
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < std::size(sizes); ++i) {
            timed[i].push_back(dumps.Dump(sizes[i], false));
            floors[i].push_back(floor.Run(BaseFor(sizes[i]), sizes[i]));
        }
    }
    // The freezes, the same sizes and the longest, in rounds of their own.
    const int watchedSizes[] = {kMiB, 4 * kMiB, 16 * kMiB, kLongest};
    std::vector<std::vector<DumpRun>> watchedRuns(std::size(watchedSizes));
    for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < std::size(watchedSizes); ++i) {
            watchedRuns[i].push_back(dumps.Dump(watchedSizes[i], true));
        }
    }
    const auto median = [](auto runs, auto by) {
        std::sort(runs.begin(), runs.end(),
                  [&](const auto& a, const auto& b) { return by(a) < by(b); });
        return runs[runs.size() / 2];
    };
    std::vector<DumpRun> watched;
    for (const auto& runs : watchedRuns) {
        watched.push_back(median(runs, [](const DumpRun& r) { return r.freeze; }));
    }

    std::printf(
        "dump, click to listing painted, against the physical floor (process_vm_readv\n"
        "of the range and a plain table printer writing the listing into memory);\n"
        "medians of %d:\n",
        kRounds);
    std::vector<DumpRun> dumped;
    std::vector<FloorRun> floored;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        const DumpRun d = median(timed[i], [](const DumpRun& r) { return r.total; });
        const FloorRun f = median(floors[i], [](const FloorRun& r) { return r.total; });
        dumped.push_back(d);
        floored.push_back(f);
        const DumpRun& w = watched[i];
        const int mib = sizes[i] / kMiB;
        std::printf("  %2d MiB: dump %.3f s (to return %.3f, to painted %.1f ms), %.3f us/byte\n",
                    mib, d.total, d.clickToReturn, Ms(d.returnToPainted), d.total / sizes[i] * 1e6);
        std::printf(
            "          phases: click to the first pass %.1f ms, read and writing %.3f s, end %.1f "
            "ms, show to painted %.1f ms\n",
            Ms(w.readAndPrepare), w.loop, Ms(w.end), Ms(w.returnToPainted));
        std::printf("          floor %.1f ms: read %.1f ms, print %.1f ms; dump / floor %.1f\n",
                    Ms(f.total), Ms(f.read), Ms(f.print), d.total / f.total);
        std::printf("          longest without event handling: %.1f ms (median of %d)\n",
                    Ms(w.freeze), kRounds);
        std::printf("          memory per byte dumped: peak %.1f B, kept %.1f B\n", d.peakPerByte,
                    d.keptPerByte);
    }

    const DumpRun& longest = watched.back();
    std::printf(
        "  %2d MiB: dump %.3f s; phases: click to the first pass %.1f ms, read and writing %.3f "
        "s, end %.1f ms, show to painted %.1f ms\n"
        "          longest without event handling: %.1f ms (median of %d)\n",
        kLongest / kMiB, longest.total, Ms(longest.readAndPrepare), longest.loop, Ms(longest.end),
        Ms(longest.returnToPainted), Ms(longest.freeze), kRounds);

    std::vector<double> cancels;
    std::printf("cancel to box back in a 1 MiB dump:");
    for (const double at : {0.05, 0.25, 0.5, 0.75}) {
        const double took = dumps.Dump(kMiB, false, at * dumped[0].clickToReturn).cancelToBack;
        if (took >= 0) {
            cancels.push_back(took);
            std::printf(" at %.0f%% %.1f ms", at * 100, Ms(took));
        } else {
            std::printf(" at %.0f%% (not being written then)", at * 100);
        }
    }
    std::printf("\n");

    double maxFreeze = 0;
    double maxKept = 0;
    for (const DumpRun& w : watched) {
        maxFreeze = std::max(maxFreeze, w.freeze);
    }
    for (const DumpRun& d : dumped) {
        maxKept = std::max(maxKept, d.keptPerByte);
    }
    const double floorRatio = dumped[0].total / floored[0].total;
    struct Target {
        const char* what;
        double value;
        double bound;
        const char* unit;
    };
    const Target targets[] = {
        {"1 MiB dump / its floor", floorRatio, 3.0, "x"},
        {"16 MiB dump on screen", dumped[2].total, 0.5, "s"},
        {"longest without event handling up to 64 MiB", Ms(maxFreeze), 50, "ms"},
        {"kept per byte dumped", maxKept, 4, "B"},
    };
    std::printf("targets:\n");
    std::string met;
    std::string missed;
    for (const Target& t : targets) {
        const bool ok = t.value <= t.bound;
        std::string& list = ok ? met : missed;
        list += std::string(list.empty() ? "" : ", ") + t.what;
        std::printf("  %s %.2f %s, target <= %.2f %s: %s\n", t.what, t.value, t.unit, t.bound,
                    t.unit, Met(ok));
    }
    // The line that scripts/run-benchmarks gathers.
    std::printf("targets met: %s%s%s\n", met.empty() ? "none" : met.c_str(),
                missed.empty() ? "" : "; not met: ", missed.c_str());
    return missed.empty() ? 0 : 1;
}
