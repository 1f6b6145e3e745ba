// A program that copies a listing from the listing box, with Ctrl+A and Ctrl+C, and then ends
// as 終了 ends the program. Its one argument is the listing's number of lines.

#include <cstdlib>
#include <string>

#include "copied_listing.h"
#include "driver.h"
#include "program.h"
#include "rich_text_box.h"
#include "window.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    toolkit::Application application(argv[0]);
    toolkit::Window window("listing", 6000, 4500);
    toolkit::RichTextBox box(window, {"box", 0, 0, 6000, 4500, 0},
                             {"ＭＳ ゴシック", 14.25, toolkit::Pitch::Fixed});
    box.SetText(testsupport::CopiedListing(std::atoi(argv[1])));
    window.Show();
    testsupport::Activate(window);
    box.Focus();
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "a"});
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "c"});
    toolkit::EndProgram();
}
