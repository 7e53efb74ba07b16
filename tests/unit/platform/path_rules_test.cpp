// The Windows rules for path text (absolute paths, the normal and the extended form) are plain
// functions of the text: both builds run these tables. The UTF-8 crossing is checked where it
// runs, against the system's own form of the path.
#include <gtest/gtest.h>

#include <string>

#include "platform/path_text.h"
#include "platform/system_info.h"
#include "platform/windows_path.h"

namespace rz::platform {
namespace {

bool on_windows() { return os_name() == "windows"; }

TEST(WindowsPathRule, AbsoluteAreAPrefixAndARoot) {
  struct Case {
    const char* path;
    bool absolute;
  };
  const Case cases[] = {
      {R"(C:\x)", true},
      {"C:/x", true},
      {"c:\\", true},
      {R"(C:\x/y\z)", true},
      {R"(\\server\share\claude)", true},
      {"//server/share/claude", true},
      {R"(\\server/share\x)", true},
      {R"(\\server\share)", true},  // a share is the root of its own
      {R"(\\.\pipe\x)", true},
      {"//./pipe/x", true},
      {R"(\\?\C:\cfg)", true},
      {R"(\\?\UNC\server\share\x)", true},
      {R"(\\?\Volume{0}\x)", true},
      {R"(C:x)", false},  // relative to the drive's current folder
      {"C:", false},
      {R"(\x)", false},  // rooted on the current drive
      {"/x", false},
      {"x", false},
      {R"(x\y)", false},
      {"", false},
      {R"(\\server)", false},  // no share
      {R"(\\server\)", false},
      {R"(\\?\)", false},
      {R"(\\?\C:)", false},
      {R"(\\?\C:/x)", false},  // the verbatim form takes "\" only
      {R"(\\?\UNC\server)", false},
      {"1:\\x", false},
      {"\xe5\xb0\x8f:\\x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(windows_path_is_absolute(c.path), c.absolute) << c.path;
}

TEST(WindowsPathRule, TheNormalFormKeepsThePrefixWhole) {
  struct Case {
    const wchar_t* path;
    const wchar_t* normal;
  };
  const Case cases[] = {
      {LR"(C:\a\missing\..\b)", LR"(C:\a\b)"},
      {L"C:/a/./b//c", LR"(C:\a\b\c)"},
      {LR"(C:\..\a)", LR"(C:\a)"},
      {LR"(C:\a\)", LR"(C:\a\)"},
      {LR"(\\server\share\claude)", LR"(\\server\share\claude)"},
      {L"//server/share/x/./y", LR"(\\server\share\x\y)"},
      {LR"(\\server\share\..\x)", LR"(\\server\share\x)"},
      {LR"(\\server\share)", LR"(\\server\share)"},
      {LR"(\\.\pipe\a\..\b)", LR"(\\.\pipe\b)"},
      {LR"(\\?\C:\cfg\..\x)", LR"(\\?\C:\cfg\..\x)"},  // the file system's own: as it is
      {LR"(C:a\..\b)", L"C:b"},
      {LR"(\a\..\..\b)", LR"(\b)"},
      {LR"(a\..\..\b)", LR"(..\b)"},
      {L"a/..", L"."},
      {L"\x5c0f\x738b Li\\\x9879\x76ee \x4e00", L"\x5c0f\x738b Li\\\x9879\x76ee \x4e00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows_normal_path(c.path), c.normal) << std::wstring(c.path).size();
  }
}

TEST(WindowsPathRule, LongPathsGetTheExtendedForm) {
  const std::wstring deep(300, L'd');
  const std::wstring limit_less_one(WINDOWS_SHORT_PATH_LIMIT - 1 - 3, L'x');
  const std::wstring at_limit(WINDOWS_SHORT_PATH_LIMIT - 3, L'x');
  struct Case {
    std::wstring path;
    std::wstring extended;
  };
  const Case cases[] = {
      {L"C:\\" + limit_less_one, L"C:\\" + limit_less_one},
      {L"C:\\" + at_limit, L"\\\\?\\C:\\" + at_limit},
      {L"C:/a/" + deep + L"/./b/../c", L"\\\\?\\C:\\a\\" + deep + L"\\c"},
      {L"c:\\" + deep + L"\\", L"\\\\?\\c:\\" + deep + L"\\"},
      {L"\\\\server\\share\\" + deep, L"\\\\?\\UNC\\server\\share\\" + deep},
      {L"//server/share/" + deep, L"\\\\?\\UNC\\server\\share\\" + deep},
      // Already extended, a device, relative to the current folder or drive: as they are.
      {L"\\\\?\\C:\\" + deep, L"\\\\?\\C:\\" + deep},
      {L"\\\\?\\UNC\\server\\share\\" + deep, L"\\\\?\\UNC\\server\\share\\" + deep},
      {L"\\\\.\\pipe\\" + deep, L"\\\\.\\pipe\\" + deep},
      {L"C:" + deep, L"C:" + deep},
      {L"\\" + deep, L"\\" + deep},
      {deep, deep},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows_long_path(c.path), c.extended) << c.path.size();
  }
}

TEST(PathText, CrossesIntoTheSystemsFormAndBack) {
  // "小王 Li" and "项目 一" in UTF-8.
  const std::string text = "\xe5\xb0\x8f\xe7\x8e\x8b Li/\xe9\xa1\xb9\xe7\x9b\xae \xe4\xb8\x80";
  const std::filesystem::path path = path_from_utf8(text);
  EXPECT_EQ(utf8_from_path(path), text);
  if (on_windows()) {
    EXPECT_EQ(path.wstring(), L"\x5c0f\x738b Li/\x9879\x76ee \x4e00");
    // A name Windows allows but Unicode does not (a lone surrogate) comes back as it was.
    const std::filesystem::path lone(std::wstring(L"a\xd800z"));
    EXPECT_EQ(utf8_from_path(lone), "a\xed\xa0\x80z");
    EXPECT_EQ(path_from_utf8(utf8_from_path(lone)).wstring(), lone.wstring());
  } else {
    EXPECT_EQ(path.string(), text);
  }
}

TEST(PathText, AbsoluteByThisSystemsRule) {
  EXPECT_EQ(path_text_is_absolute("/home/x"), !on_windows());
  EXPECT_EQ(path_text_is_absolute(R"(C:\Users\x)"), on_windows());
  EXPECT_EQ(path_text_is_absolute(R"(\\server\share\x)"), on_windows());
  EXPECT_FALSE(path_text_is_absolute("relative"));
  EXPECT_EQ(path_is_absolute(path_from_utf8(R"(\\?\C:\cfg)")), on_windows());
}

}  // namespace
}  // namespace rz::platform
