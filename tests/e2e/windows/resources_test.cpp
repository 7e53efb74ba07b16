// The Windows program file carries its version block and manifest.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "support/run.h"

namespace rz::test {
namespace {

std::wstring query(const std::string& block, const wchar_t* name) {
  LPVOID value = nullptr;
  UINT size = 0;
  std::wstring path = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
  if (!VerQueryValueW(block.data(), path.c_str(), &value, &size) || size == 0) return {};
  return std::wstring(static_cast<const wchar_t*>(value), size - 1);
}

TEST(WindowsProgramFile, VersionBlockAndManifest) {
  std::wstring program = invoke_path().wstring();
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::string block(size, '\0');
  ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, block.data()));
  EXPECT_EQ(query(block, L"CompanyName"), L"razozuz");
  EXPECT_EQ(query(block, L"FileDescription"), L"Razozuz");
  EXPECT_EQ(query(block, L"ProductName"), L"Razozuz");
  EXPECT_EQ(query(block, L"FileVersion"), L"0.1.15");
  EXPECT_EQ(query(block, L"ProductVersion"), L"0.1.15");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &fixed_size));
  EXPECT_EQ(fixed->dwFileVersionMS, (0u << 16) | 1u);
  EXPECT_EQ(fixed->dwFileVersionLS, (15u << 16) | 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, (0u << 16) | 1u);
  EXPECT_EQ(fixed->dwProductVersionLS, (15u << 16) | 0u);
  DWORD* translation = nullptr;
  UINT translation_size = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<LPVOID*>(&translation),
                             &translation_size));
  EXPECT_EQ(*translation, 1200u << 16);  // language-neutral, Unicode

  HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr);
  std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                   SizeofResource(module, manifest));
  EXPECT_NE(text.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"), std::string::npos);
  EXPECT_NE(text.find(R"(processorArchitecture="*")"), std::string::npos);
  EXPECT_NE(text.find(R"(language="*")"), std::string::npos);
  EXPECT_NE(
      text.find(R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>)"),
      std::string::npos);
  FreeLibrary(module);
}

}  // namespace
}  // namespace rz::test
