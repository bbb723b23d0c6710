// UTF-8 inside the program, UTF-16 at the Win32 boundary.
#pragma once

#include <string>
#include <string_view>

namespace fendro::win32 {

std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// The absolute form of a path as the system resolves it (".", "..", "/", relative to the
// working directory or a drive's); empty when it cannot.
std::wstring FullPathName(const std::wstring& path);

// The path as a wide Win32 call takes it. A path too long for the classic limit is made
// absolute and given the "\\?\" prefix ("\\?\UNC\" for a share), which lifts the limit.
std::wstring WidePath(const std::string& path);

}  // namespace fendro::win32
