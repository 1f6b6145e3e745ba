// Selecting, copying and pasting a whole listing of the real dump window at 1 and 16 MiB: on a
// real X server (an Xvfb of its own, with Qt's xcb platform), the paste taken by another
// program (paste_helper) from the CLIPBOARD and from the PRIMARY selection. Each with its time,
// the longest stretch the window went without handling events, and memory per byte dumped.

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"
#include "fixture_layout.h"
#include "fixture_process.h"
#include "frm_process_view.h"
#include "kernel.h"
#include "qt/native.h"
#include "qt_bench_support.h"
#include "rich_text_box.h"
#include "x_server_linux.h"

namespace {

using namespace bench;  // the benchmarks' shared helpers

// Drives one dump window through simulated clicks and keys and judges medians of its times,
// stretches without events and memory against fixed targets. Bench::Once does one round at one
// size: a small dump as the baseline, the large dump, select all, copy, both pastes, then a
// re-dump over a fresh copy. Measure times these steps while PassWatch follows the event loop, and
// the memory marks are read between them, so their order decides what each figure covers. Any
// failed step ends the program; main prints the medians and exits with 1 if a target is missed.
constexpr int kRounds = 5;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "copy_paste_bench: %s\n", what);
    std::exit(1);
}

// The longest stretch between two passes of the event loop while something runs.
class PassWatch final : public QObject {
public:
    // Needs the application's event dispatcher to exist, and a Stop before the next Start, as each
    // Start adds a connection. The stretch from here to the first pass counts too.
    void Start() {
        last_ = Clock::now();
        longest_ = 0;
        connection_ = connect(QAbstractEventDispatcher::instance(),
                              &QAbstractEventDispatcher::awake, this, [this] {
                                  const auto now = Clock::now();
                                  longest_ = std::max(longest_, Seconds(last_, now));
                                  last_ = now;
                              });
    }
    // Counts the stretch still open as well: passes at 10, 50 and 60 ms and a Stop at 120 ms give
    // 60 ms.
    double Stop() {
        disconnect(connection_);
        return std::max(longest_, Seconds(last_, Clock::now()));
    }

private:
    QMetaObject::Connection connection_;
    Clock::time_point last_;
    double longest_ = 0;
};

// Both in seconds. The freeze also covers the 50 ms of events after the end, so it can be longer
// than the phase itself.
struct Phase {
    double seconds = 0;
    double freeze = 0;
};

// Runs `act` and then the event loop until `done`, at least 50 ms; the time is that of `act`
// and what follows until `done`.
Phase Measure(PassWatch& watch, const std::function<void()>& act,
              const std::function<bool()>& done) {
    watch.Start();
    const auto start = Clock::now();
    act();
    // Checked before the first pass, so an act that is done on its return is timed alone; the work
    // it left queued then shows only in the freeze.
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (Seconds(start, Clock::now()) > 300) {
            Fail("a phase did not end within 300 s");
        }
    }
    const auto end = Clock::now();
    // Painting and other events that the act posted run here, still under the watch but outside
    // the time.
    while (Seconds(end, Clock::now()) < 0.05) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return {Seconds(start, end), watch.Stop()};
}

// The text as another X program pastes it: each CR LF one LF.
std::string AsPasted(const std::string& text) {
    std::string pasted;
    pasted.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Only a CR directly before an LF is dropped; the LF follows in the next step, and a lone
        // CR stays. At the last character compare sees just that one, so it never reads past the
        // end.
        if (text.compare(at, 2, "\r\n") != 0) {
            pasted += text[at];
        }
    }
    return pasted;
}

// Depends on the order of the bytes and wraps at 32 bits: "ab" gives 97 * 31 + 98 = 3105. The
// helper's third output field has to be made the same way, or the comparison in Once fails.
std::uint32_t Checksum(const std::string& text) {
    std::uint32_t sum = 0;
    for (const char c : text) {
        sum = sum * 31 + static_cast<unsigned char>(c);
    }
    return sum;
}

struct Run {
    double keptAfterDump = 0;  // per byte dumped
    // In bytes until Once has worked out the whole peak, then per byte dumped like the others.
    double dumpPeak = 0;
    Phase selectAll;
    Phase copy;
    Phase pasteClipboard;
    Phase pastePrimary;
    double pasteSeconds[2] = {0, 0};  // as the other program took them
    double onTopPeak = 0;             // peak of selecting, copying and both pastes over the dump
    double peak = 0;                  // the whole: the dump and all of that
    Phase reDumpAfterCopy;            // a re-dump while a copy not yet pasted reads the box
};

// Keeps pointers to the window's own widgets, so the window must outlive it.
class Bench {
public:
    explicit Bench(view::frmProcessView& window)
        : window_(window),
          address_(Find<QLineEdit>(*toolkit::qt::WidgetOf(window), "txtAddress")),
          bytes_(Find<QLineEdit>(*toolkit::qt::WidgetOf(window), "txtBytes")),
          dump_(Find<QPushButton>(*toolkit::qt::WidgetOf(window), "cmdDump")),
          box_(Find<QAbstractScrollArea>(*toolkit::qt::WidgetOf(window), "rtxtProcessDump")) {}

    Run Once(int bytes) {
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
        // Replaces the listing of the round before with 64 lines, so that the baseline read next
        // does not contain a large one.
        Dump(fixture::kImageBase, 1024);
        ResetPeak();
        const double beforeDump = StatusBytes("VmRSS:");
        Dump(fixture::kLargeBase, bytes);
        Run run;
        // Has to be read before the next reset, which starts the high-water mark anew for the
        // selecting and pasting.
        run.dumpPeak = StatusBytes("VmHWM:") - beforeDump;
        ResetPeak();
        const double afterDump = StatusBytes("VmRSS:");
        run.keptAfterDump = (afterDump - beforeDump) / bytes;

        const auto nothing = [] { return true; };
        run.selectAll = Measure(
            watch_, [&] { QTest::keyClick(box_, Qt::Key_A, Qt::ControlModifier); }, nothing);
        run.copy = Measure(
            watch_, [&] { QTest::keyClick(box_, Qt::Key_C, Qt::ControlModifier); }, nothing);
        // Lines of 58 characters with one LF between them and none after the last: 1024 bytes make
        // 64 * 58 + 63 = 3775 characters. This holds for multiples of 16 bytes.
        const std::size_t lines = static_cast<std::size_t>(bytes) / 16;
        const std::size_t expectedSize = lines * 58 + (lines - 1);
        run.pasteClipboard = Paste("clipboard", expectedSize, run.pasteSeconds[0]);
        run.pastePrimary = Paste("primary", expectedSize, run.pasteSeconds[1]);
        run.onTopPeak = (StatusBytes("VmHWM:") - afterDump) / bytes;
        // The larger of two peaks from the same baseline: the dump's own, and what was kept after
        // it plus the rise on top. With 3 B kept, 4 B on top and a dump's peak of 9 B per byte, it
        // is 9 B. dumpPeak must still be in bytes here.
        run.peak = std::max(run.dumpPeak, afterDump - beforeDump + run.onTopPeak * bytes) / bytes;
        run.dumpPeak /= bytes;

        // Made only after the last memory reading, so that these copies of the listing do not
        // count in the peaks. Without hex text in the window's state the pastes are compared with
        // an empty text.
        const std::string text =
            window_.state().HexText.empty() ? std::string() : AsPasted(BoxText());
        if (pasted_[0] != Checksum(text) || pasted_[1] != Checksum(text)) {
            Fail("what was pasted is not the listing box's text");
        }

        // Gives up the copy that was already pasted, so that the re-dump meets a new one that no
        // program has asked for.
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
        QTest::keyClick(box_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box_, Qt::Key_C, Qt::ControlModifier);
        run.reDumpAfterCopy = Measure(
            watch_, [&] { Dump(fixture::kImageBase, 1024); }, nothing);
        return run;
    }

private:
    // The address goes in as hexadecimal without a prefix, the count as decimal. The line count is
    // checked as soon as the click returns, so the dump has to be complete by then.
    void Dump(std::uint32_t base, int bytes) {
        address_->setText(QString::number(base, 16));
        bytes_->setText(QString::number(bytes));
        QTest::mouseClick(dump_, Qt::LeftButton);
        const auto* box = dynamic_cast<const toolkit::RichTextBox*>(
            testsupport::FindControl(window_, "rtxtProcessDump"));
        if (box->LineCount() != bytes / 16) {
            Fail("a dump did not complete");
        }
        // Lets the events after the dump run. The timed re-dump includes these 20 ms in its time,
        // but not as a freeze, since the loop runs meanwhile.
        QTest::qWait(20);
    }

    std::string BoxText() {
        const toolkit::RichTextBox* box = dynamic_cast<const toolkit::RichTextBox*>(
            testsupport::FindControl(window_, "rtxtProcessDump"));
        return box->Text();
    }

    // The helper prints the size, its own seconds and the checksum, separated by spaces. Its time
    // here includes starting and ending the process.
    Phase Paste(const char* selection, std::size_t expectedSize, double& seconds) {
        QProcess helper;
        helper.setProgram(QStringLiteral(NOZOKI_PASTE_HELPER));
        helper.setArguments({QString::fromLatin1(selection)});
        // The window owns the selection and must answer the helper's request, so the loop has to
        // run while waiting; a blocking wait would leave both waiting for each other.
        const Phase phase = Measure(
            watch_, [&] { helper.start(); },
            [&] { return helper.state() == QProcess::NotRunning; });
        const QList<QByteArray> out = helper.readAllStandardOutput().trimmed().split(' ');
        // A helper that could not start also ends as not running, but with no output, which the
        // count of fields catches.
        if (helper.exitCode() != 0 || out.size() != 3 || out[0].toULongLong() != expectedSize) {
            Fail("the other program did not paste the whole listing");
        }
        seconds = out[1].toDouble();
        pasted_[selection[0] == 'p' ? 1 : 0] = out[2].toUInt();
        return phase;
    }

    view::frmProcessView& window_;
    QLineEdit* address_;
    QLineEdit* bytes_;
    QPushButton* dump_;
    QAbstractScrollArea* box_;
    PassWatch watch_;
    // The helper's checksums, CLIPBOARD at 0 and PRIMARY at 1 as in Run::pasteSeconds, overwritten
    // in each round.
    std::uint32_t pasted_[2] = {0, 0};
};

// Sorts its own copy and needs at least one value; of five it takes the third, of an even count
// the upper of the middle two.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const char* Met(bool met) {
    return met ? "met" : "NOT MET";
}

}  // namespace

int main(int argc, char** argv) {
    // Declared before the application, so it is destroyed after it and the display lasts as long
    // as the connection to it.
    const testsupport::XServer server;
    if (server.Display().empty()) {
        Fail("Xvfb did not start");
    }
    ::setenv("DISPLAY", (":" + server.Display()).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("QT_NO_GLIB", "1", 0);  // as the program
    QApplication app(argc, argv);
    testsupport::FixtureProcess target;
    FixedPid source;
    source.pid = target.pid();
    view::frmProcessView window(source);
    window.Show();
    static_cast<void>(QTest::qWaitForWindowExposed(toolkit::qt::WidgetOf(window)));
    Bench bench(window);

    const int sizes[] = {kMiB, 16 * kMiB};
    std::vector<Run> runs[2];
    // The sizes take turns, so that a slow spell of the machine does not fall on the rounds of one
    // size alone.
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            runs[i].push_back(bench.Once(sizes[i]));
        }
    }

    // Each figure gets a median of its own, so figures printed side by side may come from
    // different rounds.
    const auto median = [&](int i, auto field) {
        std::vector<double> values;
        for (const Run& run : runs[i]) {
            values.push_back(field(run));
        }
        return Median(values);
    };
    // The listing's own size per byte dumped, as the clipboard hands it over (UTF-8): 58
    // characters and an LF per 16 bytes.
    constexpr double kListingPerByte = 59.0 / 16;
    // Besides, the buffers of a transfer to another program, the same at any size.
    constexpr double kTransferRoom = 256 * 1024;
    // What the byte-count limit counts per byte: the block's hex text and the box's peak.
    const double figure =
        2.0 + static_cast<double>(toolkit::RichTextBox::PeakMemoryPerDumpedByte());
    std::printf("select all, copy and paste into another program (on %s, medians of %d):\n",
                qPrintable(QGuiApplication::platformName()), kRounds);
    std::string met;
    std::string missed;
    const auto tally = [&](const std::string& what, bool ok) {
        std::string& list = ok ? met : missed;
        list += (list.empty() ? "" : ", ") + what;
    };
    for (int i = 0; i < 2; ++i) {
        const int mib = sizes[i] / kMiB;
        const std::string size = std::to_string(mib) + " MiB";
        const double allowed = mib == 1 ? 0.100 : 0.250;
        // Lambdas without captures convert to plain function pointers, which lets one table hold
        // the getters of all phases.
        const struct {
            const char* what;
            double (*seconds)(const Run&);
            double (*freeze)(const Run&);
        } phases[] = {
            {"select all (Ctrl+A)", [](const Run& r) { return r.selectAll.seconds; },
             [](const Run& r) { return r.selectAll.freeze; }},
            {"copy (Ctrl+C)", [](const Run& r) { return r.copy.seconds; },
             [](const Run& r) { return r.copy.freeze; }},
            {"paste of CLIPBOARD", [](const Run& r) { return r.pasteClipboard.seconds; },
             [](const Run& r) { return r.pasteClipboard.freeze; }},
            {"paste of PRIMARY", [](const Run& r) { return r.pastePrimary.seconds; },
             [](const Run& r) { return r.pastePrimary.freeze; }},
            {"re-dump with a copy not yet pasted",
             [](const Run& r) { return r.reDumpAfterCopy.seconds; },
             [](const Run& r) { return r.reDumpAfterCopy.freeze; }},
        };
        std::printf(
            "  %2d MiB: memory per byte dumped: kept after the dump %.1f B, dump's peak "
            "%.1f B\n",
            mib, median(i, [](const Run& r) { return r.keptAfterDump; }),
            median(i, [](const Run& r) { return r.dumpPeak; }));
        // One phase over its limit misses the target for the size, yet the remaining phases are
        // still printed.
        bool answered = true;
        for (const auto& phase : phases) {
            const double freeze = median(i, phase.freeze);
            std::printf(
                "          %-36s %8.1f ms, longest without events %6.1f ms, target <= "
                "%.0f ms: %s\n",
                phase.what, median(i, phase.seconds) * 1e3, freeze * 1e3, allowed * 1e3,
                Met(freeze <= allowed));
            answered = answered && freeze <= allowed;
        }
        tally(size + " copy and paste answering events", answered);
        std::printf("          the other program's own paste: CLIPBOARD %.1f ms, PRIMARY %.1f ms\n",
                    median(i, [](const Run& r) { return r.pasteSeconds[0]; }) * 1e3,
                    median(i, [](const Run& r) { return r.pasteSeconds[1]; }) * 1e3);
        const double onTop = median(i, [](const Run& r) { return r.onTopPeak; });
        const double peak = median(i, [](const Run& r) { return r.peak; });
        const double kept = median(i, [](const Run& r) { return r.keptAfterDump; });
        // The fixed room weighs less the larger the dump: 3.69 + 0.25 = 3.94 B at 1 MiB, 3.69 +
        // 0.02 = 3.70 B at 16 MiB.
        const double onTopAllowed = kListingPerByte + kTransferRoom / sizes[i];
        std::printf(
            "          selecting, copying and both pastes on top of the dump: peak %.2f B "
            "per byte, target <= %.2f B (one listing as the clipboard holds it, UTF-8, %.2f B, "
            "and 256 KiB for the transfer): %s\n",
            onTop, onTopAllowed, kListingPerByte, Met(onTop <= onTopAllowed));
        tally(size + " copy and paste within one listing on top", onTop <= onTopAllowed);
        std::printf("          kept per byte dumped %.1f B, target <= 4 B: %s\n", kept,
                    Met(kept <= 4));
        tally(size + " kept per byte dumped", kept <= 4);
        std::printf(
            "          the whole peak per byte dumped %.1f B, counted on by the "
            "byte-count limit: %.0f B: %s\n",
            peak, figure, Met(peak <= figure));
        tally(size + " peak within the byte-count limit's figure", peak <= figure);
    }
    // The line that scripts/run-benchmarks gathers.
    std::printf("targets met: %s%s%s\n", met.empty() ? "none" : met.c_str(),
                missed.empty() ? "" : "; not met: ", missed.c_str());
    return missed.empty() ? 0 : 1;
}
