// Signature checks with WinVerifyTrust (no window, revocation of the whole chain), and the
// first signer's display name read from the state the check leaves; the state is always closed.
#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <array>

#include "platform/windows/desktop_queries.h"
#include "platform/windows/wide.h"

namespace rz::platform {
namespace {

// UTF-16 to UTF-8 with every unpaired surrogate replaced by U+FFFD.
std::string narrow_replacing(std::wstring_view text) {
  std::wstring clean;
  clean.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      clean += c;
      clean += text[++i];
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      clean += L'\xFFFD';
    } else {
      clean += c;
    }
  }
  return win::narrow(clean);
}

void read_signer(HANDLE state, SignatureCheck& check) {
  if (!state || state == INVALID_HANDLE_VALUE) return;
  CRYPT_PROVIDER_DATA* data = WTHelperProvDataFromStateData(state);
  if (!data) return;
  CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(data, 0, FALSE, 0);
  if (!signer) return;
  if (signer->dwError != 0) {
    check.signer = SignatureCheck::Signer::Failed;
    check.signer_error = static_cast<std::int32_t>(signer->dwError);
    return;
  }
  CRYPT_PROVIDER_CERT* cert = WTHelperGetProvCertFromChain(signer, 0);
  if (!cert || !cert->pCert) return;
  std::array<wchar_t, 256> name{};
  DWORD got = CertGetNameStringW(cert->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(),
                                 static_cast<DWORD>(name.size()));
  if (got == 0) {
    check.signer = SignatureCheck::Signer::NoName;
    return;
  }
  if (got > 255 || name[got - 1] != L'\0') {
    check.signer = SignatureCheck::Signer::NameTooLong;
    return;
  }
  check.signer = SignatureCheck::Signer::Named;
  check.signer_name = narrow_replacing(std::wstring_view(name.data(), got - 1));
}

}  // namespace

SignatureCheck WinVerifyTrustService::check_signature(const std::filesystem::path& file, bool want_signer) {
  std::wstring path = file.wstring();
  WINTRUST_FILE_INFO file_info{};
  file_info.cbStruct = sizeof file_info;
  file_info.pcwszFilePath = path.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file_info;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  SignatureCheck check;
  check.status = static_cast<std::int32_t>(WinVerifyTrust(nullptr, &action, &data));
  if (check.status == 0 && want_signer) read_signer(data.hWVTStateData, check);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(nullptr, &action, &data);
  return check;
}

}  // namespace rz::platform
