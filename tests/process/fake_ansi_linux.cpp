/*
 * Converts bytes in the code page named by ansiCodePage to UTF-8 with iconv, for hosts that have
 * no Windows code page calls. A missing converter or malformed input becomes a runtime_error.
 */
#include <iconv.h>

#include <stdexcept>

#include "fake_services.h"

namespace testsupport {

std::string FakeServices::AnsiToText(std::string_view bytes) {
    iconv_t cd = ::iconv_open("UTF-8", ansiCodePage.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("no converter for " + ansiCodePage);
    }
    // iconv does not grow its output, so four UTF-8 bytes are set aside for each input byte.
    std::string text(bytes.size() * 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = text.data();
    std::size_t outLeft = text.size();
    const std::size_t done = ::iconv(cd, &in, &inLeft, &out, &outLeft);
    // Closed before the result is looked at, so the throw below cannot leave the converter open.
    static_cast<void>(::iconv_close(cd));
    if (done == static_cast<std::size_t>(-1)) {
        throw std::runtime_error("bytes not in " + ansiCodePage);
    }
    // iconv lowers outLeft as it writes: 3 bytes in give room for 12, and if 6 stay unused the
    // text is 6 long.
    text.resize(text.size() - outLeft);
    return text;
}

}  // namespace testsupport
