#include "rich_text_box.h"

#include <QFontMetricsF>

#include <algorithm>

#include "qt/key_hook_filter.h"
#include "qt/listing_view.h"
#include "qt/native.h"
#include "twips.h"

namespace toolkit {

namespace {

qt::ListingView& Listing(const Control& control) {
    return static_cast<qt::ListingView&>(*qt::WidgetOf(control));
}

}  // namespace

RichTextBox::RichTextBox(Window& window, const Place& place, const Font& font)
    : Control(window, place, qt::Adopt(window, place, new qt::ListingView)) {
    SetFont(font);
}

// The widget outlives this object, the block its dump was laid over may not: copies of the
// dump take their text now.
RichTextBox::~RichTextBox() {
    Listing(*this).Clear();
}

void RichTextBox::SetText(std::string_view text) {
    Listing(*this).SetText(text);
}

std::string RichTextBox::Text() const {
    return Listing(*this).model().Text();
}

void RichTextBox::SetKeyHook(KeyHook hook) {
    qt::KeyHookFilter::Install(&Listing(*this), std::move(hook));
}

void RichTextBox::SetMemoryRoom(std::function<std::uint64_t()> room) {
    Listing(*this).SetMemoryRoom(std::move(room));
}

// A dump's text takes no memory of the box's own, and other text little.
void RichTextBox::Reserve(std::size_t, std::size_t) {}

void RichTextBox::Revert() {
    Listing(*this).Revert();
}

void RichTextBox::Clear() {
    Listing(*this).Clear();
}

void RichTextBox::Append(std::string_view text) {
    Listing(*this).Append(text);
}

void RichTextBox::DropOpeningBreak() {
    Listing(*this).DropOpeningBreak();
}

void RichTextBox::BeginDump(std::string_view hexText, std::uint64_t startAddress,
                            int addressDigits) {
    Listing(*this).BeginDump(hexText, startAddress, addressDigits);
}

void RichTextBox::SetDumpWritten(std::size_t bytes) {
    Listing(*this).SetDumpWritten(bytes);
}

int RichTextBox::LineCount() const {
    return static_cast<int>(Listing(*this).model().LineCount());
}

void RichTextBox::SetTextStart(double twips) {
    Listing(*this).SetTextStart(twips / kTwipsPerPixel);
}

double RichTextBox::CharWidthTwips() const {
    return Listing(*this).CharWidth() * kTwipsPerPixel;
}

// Measured by bench/copy_paste_bench at 1 and 16 MiB: the box makes its text from the block and
// keeps next to nothing of its own; a copy pasted elsewhere holds its UTF-8 text once for both
// selections, 3.8 B at the peak. Counted as 9 B still: room besides for most of the UTF-16
// form (7.5 B) that a paste into one of this program's own boxes takes of it for a moment.
std::uint64_t RichTextBox::PeakMemoryPerDumpedByte() {
    return 9;
}

}  // namespace toolkit
