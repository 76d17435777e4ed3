#include "support/ExeSignature.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cstdio>

#include "platform/Paths.h"

namespace {

// The words for the answers a player's exe can get; others show as a code.
struct TrustWords {
    LONG status;
    const wchar_t* words;
};
constexpr TrustWords kTrustWords[] = {
    {TRUST_E_BAD_DIGEST, L"the file was changed after signing"},
    {CERT_E_UNTRUSTEDROOT, L"its root certificate is not trusted here"},
    {CERT_E_CHAINING, L"its issuer is not known here"},
    {CERT_E_EXPIRED, L"the certificate has expired and the signature has no time-stamp"},
    {CERT_E_REVOKED, L"the certificate is revoked"},
    {CERT_E_WRONG_USAGE, L"the certificate is not one for code signing"},
    {TRUST_E_EXPLICIT_DISTRUST, L"the certificate is distrusted here"},
    {TRUST_E_NOSIGNATURE, L"no signature"},
};

std::wstring Hex(LONG status)
{
    wchar_t text[16];
    std::swprintf(text, sizeof text / sizeof text[0], L"0x%08lX",
                  static_cast<unsigned long>(status));
    return text;
}

std::wstring Why(LONG status)
{
    for (const TrustWords& known : kTrustWords)
        if (known.status == status) return std::wstring(known.words) + L", " + Hex(status);
    return Hex(status);
}

// The signer's name (its certificate's subject as Windows shows it) from the
// verification's state; empty when there is no signer.
std::wstring SignerName(HANDLE state)
{
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(state);
    CRYPT_PROVIDER_SGNR* signer =
        provider != nullptr ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* leaf =
        signer != nullptr ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (leaf == nullptr || leaf->pCert == nullptr) return std::wstring();
    wchar_t name[256];
    DWORD length = CertGetNameStringW(leaf->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name,
                                      sizeof name / sizeof name[0]);
    return length > 1 ? std::wstring(name) : std::wstring();
}

}  // namespace

std::wstring ExeSignatureText(const std::wstring& path)
{
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL | WTD_REVOCATION_CHECK_NONE;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    HWND noWindow = static_cast<HWND>(INVALID_HANDLE_VALUE);  // never any UI
    LONG status = WinVerifyTrust(noWindow, &action, &data);
    std::wstring signer = SignerName(data.hWVTStateData);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(noWindow, &action, &data);
    std::wstring by = signer.empty() ? std::wstring() : L", signed by " + signer;
    if (status == ERROR_SUCCESS) return L"valid" + by;
    if (status == TRUST_E_NOSIGNATURE && signer.empty()) return L"none";
    return L"not valid (" + Why(status) + L")" + by;
}

std::wstring ExeSignatureLine()
{
    std::wstring self = OwnProgramPath();
    return L"Signature : " +
           (self.empty() ? L"unknown (no path of the exe)" : ExeSignatureText(self));
}
