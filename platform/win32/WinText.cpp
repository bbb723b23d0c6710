#include "WinText.h"

#include "WinApi.h"

namespace fendro::win32 {

namespace {
// CreateDirectoryW stops short of MAX_PATH (room for an 8.3 name); the prefix costs nothing
// below it, but changes nothing either, so short paths keep their own form.
constexpr std::size_t kClassicLimit = MAX_PATH - 12;
}  // namespace

std::wstring Utf8ToWide(std::string_view text) {
  if (text.empty())
    return {};
  const int size = static_cast<int>(text.size());
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
  return wide;
}

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty())
    return {};
  const int size = static_cast<int>(text.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), n, nullptr, nullptr);
  return narrow;
}

std::wstring FullPathName(const std::wstring& path) {
  const DWORD n = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0)
    return {};
  std::wstring full(n, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (length == 0 || length >= n)
    return {};
  full.resize(length);
  return full;
}

std::wstring WidePath(const std::string& path) {
  std::wstring wide = Utf8ToWide(path);
  if (wide.size() < kClassicLimit || wide.starts_with(L"\\\\?\\"))
    return wide;
  // "\\?\" paths are taken literally: no relative parts, no "/", so resolve those first.
  const std::wstring full = FullPathName(wide);
  if (full.empty())
    return wide;
  if (full.starts_with(L"\\\\"))
    return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace fendro::win32
