// A whole dump through the real dump window, offscreen, from the click on 再ダンプ to the
// restored window, against its floor: one bare processing of pending events per byte, plus
// setting the finished listing into the box once and showing it.

#include <QApplication>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fixture_process.h"
#include "frm_process_view.h"
#include "rich_text_box.h"

namespace {

struct FixedPid final : view::PidSource {
    std::int32_t pid = 0;
    std::int32_t PID() const override { return pid; }
};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Resets the peak resident size that PeakMegabytes() then reads.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024;
        }
    }
    return 0;
}

template <class T>
T* Find(QWidget& window, const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
}

struct DumpFigures {
    double seconds;
    double peakMegabytes;
    QString listing;
};

DumpFigures Dump(view::frmProcessView& window, int bytes) {
    Find<QLineEdit>(window, "txtAddress")->setText("400000");
    Find<QLineEdit>(window, "txtBytes")->setText(QString::number(bytes));
    auto* box = Find<toolkit::RichTextBox>(window, "rtxtProcessDump");
    box->SetText({});
    ResetPeak();
    const auto start = Clock::now();
    Find<QPushButton>(window, "cmdDump")->click();
    const double seconds = SecondsSince(start);
    const double peak = PeakMegabytes();
    if (window.state().ByteCount != bytes || box->document()->blockCount() != bytes / 16) {
        std::fprintf(stderr, "the dump of %d bytes did not complete\n", bytes);
        std::exit(1);
    }
    return {seconds, peak, box->Text()};
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testsupport::FixtureProcess target;
    FixedPid source;
    source.pid = target.pid();
    view::frmProcessView window(source);
    window.Show();

    constexpr int kMiB = 1 << 20;
    const DumpFigures quarter = Dump(window, kMiB / 4);
    const DumpFigures one = Dump(window, kMiB);

    auto* box = Find<toolkit::RichTextBox>(window, "rtxtProcessDump");
    box->SetText({});
    box->hide();
    const auto floorStart = Clock::now();
    for (int i = 0; i < kMiB; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    box->SetText(one.listing);
    box->show();
    const double floor = SecondsSince(floorStart);

    const DumpFigures four = Dump(window, 4 * kMiB);

    std::printf("dump_window 1 MiB: dump %.3f s, floor %.3f s, ratio %.2f\n", one.seconds, floor,
                one.seconds / floor);
    std::printf("dump_window time per byte: 256 KiB %.3f us, 1 MiB %.3f us, 4 MiB %.3f us\n",
                quarter.seconds / (kMiB / 4) * 1e6, one.seconds / kMiB * 1e6,
                four.seconds / (4.0 * kMiB) * 1e6);
    std::printf("dump_window 4 MiB time / 1 MiB time: %.2f\n", four.seconds / one.seconds);
    std::printf("dump_window peak memory: 256 KiB %.0f MB, 1 MiB %.0f MB, 4 MiB %.0f MB\n",
                quarter.peakMegabytes, one.peakMegabytes, four.peakMegabytes);
    return 0;
}
