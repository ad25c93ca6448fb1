// Every shipped Windows file carries the one version that About and the summary
// show (and that the installer registers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/application.h"
#include "win32_test_support.h"

namespace {

TEST(VersionResource, ShippedFilesCarryTheProgramVersion) {
  const std::wstring expected(kPLT_ProgramVersion, kPLT_ProgramVersion + std::char_traits<char16_t>::length(kPLT_ProgramVersion));
  for (const wchar_t* name : {L"brovexcfg.exe", L"brovexcli.exe", L"modaccess.dll", L"Connections\\serialconn.dll"}) {
    std::wstring path = StagedProgram(name);
    DWORD ignored = 0, size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource in " << std::string(path.begin(), path.end());
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    std::wstring numbers = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                           std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                           std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"." +
                           std::to_wstring(LOWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, expected) << std::string(path.begin(), path.end());
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

    for (const wchar_t* key : {L"\\StringFileInfo\\040904B0\\FileVersion", L"\\StringFileInfo\\040904B0\\ProductVersion"}) {
      wchar_t* text = nullptr;
      ASSERT_TRUE(VerQueryValueW(block.data(), key, reinterpret_cast<void**>(&text), &length));
      EXPECT_EQ(std::wstring(text), expected) << std::string(path.begin(), path.end());
    }
    wchar_t* company = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\CompanyName",
                               reinterpret_cast<void**>(&company), &length));
    EXPECT_STREQ(company, L"Zel");
  }
}

}  // namespace
