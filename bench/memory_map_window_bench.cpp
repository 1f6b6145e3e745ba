// The memory map window of a process with some 5,000 regions: from the menu command to the rows
// listed and painted. Target: within 100 ms.

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fixture_layout.h"
#include "fixture_process.h"
#include "frm_memory_map.h"
#include "frm_process_view.h"
#include "qt/native.h"
#include "qt_bench_support.h"

namespace {

// Triggers the map's menu command in a real process view, times each opening until the rows are
// painted, and hides the map again before the next of 11 rounds. The command is found by its exact
// menu text, so a changed caption ends the run with status 1, as do a map that did not open, too
// few rows and a median over the target.
[[nodiscard]] QAction* MapCommand(QWidget& window) {
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("メモリマップ(&M)...")) {
            return action;
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::string path = testsupport::FixtureProcess::ExecutablePath();
    const testsupport::FixtureProcess target(path, {path, fixture::kManyRegions});
    bench::FixedPid source;
    source.pid = target.pid();
    view::frmProcessView window(source);
    window.Show();
    QWidget& top = *toolkit::qt::WidgetOf(window);
    static_cast<void>(QTest::qWaitForWindowExposed(&top));
    QAction* command = MapCommand(top);
    if (command == nullptr) {
        std::fprintf(stderr, "no menu command for the map\n");
        return 1;
    }
    constexpr int kRounds = 11;
    std::vector<double> times;
    int rows = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = bench::Clock::now();
        command->trigger();
        // Looked up right after the trigger, without running events, so the command must have
        // opened the map by the time it returns.
        view::frmMemoryMap* map = window.memoryMap();
        if (map == nullptr || !map->IsVisible()) {
            std::fprintf(stderr, "the map did not open\n");
            return 1;
        }
        auto* list = toolkit::qt::WidgetOf(*map)->findChild<QTreeWidget*>("lvwRegions");
        // Paints at once, where an update would only be queued; the pass after it handles what
        // else the opening posted.
        list->viewport()->repaint();
        QApplication::processEvents();
        times.push_back(bench::Seconds(start, bench::Clock::now()) * 1000);
        rows = list->topLevelItemCount();
        // Outside the time taken; the next round then has to show the window again.
        map->Hide();
        QApplication::processEvents();
    }
    if (rows < static_cast<int>(fixture::kManyRegionsCount)) {
        std::fprintf(stderr, "only %d regions\n", rows);
        return 1;
    }
    // The first opening, kept before the sort loses its place.
    const double first = times.front();
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf(
        "memory_map_window %d rows, menu command to rows painted: first %.1f ms, median "
        "%.1f ms, best %.1f ms\n",
        rows, first, median, times.front());
    std::printf("  median / 100 ms target %.3f: %s\n", median / 100.0,
                median <= 100.0 ? "met" : "missed");
    return median <= 100.0 ? 0 : 1;
}
