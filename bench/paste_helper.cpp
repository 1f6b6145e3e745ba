// Another program pasting: takes the text of the X CLIPBOARD ("clipboard") or PRIMARY
// ("primary") selection, as a paste into any Qt program would, and prints its size in UTF-8,
// the seconds it took and a checksum of it.

#include <QClipboard>
#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: paste_helper clipboard|primary\n");
        return 2;
    }
    const QClipboard::Mode mode =
        std::strcmp(argv[1], "primary") == 0 ? QClipboard::Selection : QClipboard::Clipboard;
    QGuiApplication app(argc, argv);
    const auto start = std::chrono::steady_clock::now();
    const QByteArray text = QGuiApplication::clipboard()->text(mode).toUtf8();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::uint32_t sum = 0;
    for (const char c : text) {
        sum = sum * 31 + static_cast<unsigned char>(c);
    }
    std::printf("%lld %.6f %u\n", static_cast<long long>(text.size()), seconds, sum);
    return 0;
}
