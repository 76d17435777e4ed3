#define SECURITY_WIN32
// The chain parameters' revocation timeouts are extra fields.
#define CERT_CHAIN_PARA_HAS_EXTRA_FIELDS
#include <windows.h>
#include <wincrypt.h>
#include <security.h>
#include <schannel.h>

#include "download/ServerCertificate.h"

#include <cstdio>

#include "log/LogWriter.h"

namespace {

// A list server that does not answer must not hold the transfer long.
constexpr DWORD kRevocationTimeoutMs = 10000;
// SECURITY_FLAG_IGNORE_REVOCATION (wininet.h): the SSL policy leaves
// revocation alone; CertificateError judges it from the chain itself. Wine's
// policy ignores CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS.
constexpr DWORD kPolicyIgnoresRevocation = 0x00000080;

std::wstring WideHost(const std::string& host)
{
    wchar_t wide[256];
    int length = MultiByteToWideChar(CP_UTF8, 0, host.c_str(), -1, wide, 256);
    return length > 0 ? std::wstring(wide) : std::wstring();
}

PCCERT_CHAIN_CONTEXT BuildChain(PCCERT_CONTEXT certificate)
{
    LPSTR serverAuth[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA para = {};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = serverAuth;
    para.dwUrlRetrievalTimeout = kRevocationTimeoutMs;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // The intermediates the server sent are in the certificate's own store.
    if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &para,
                                 CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT |
                                     CERT_CHAIN_REVOCATION_ACCUMULATIVE_TIMEOUT,
                                 nullptr, &chain))
        return nullptr;
    return chain;
}

// The SSL policy's verdict (0 when the chain passes), with the host name.
DWORD SslPolicyError(PCCERT_CHAIN_CONTEXT chain, const std::wstring& host)
{
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl = {};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.fdwChecks = kPolicyIgnoresRevocation;
    ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
    CERT_CHAIN_POLICY_PARA policy = {};
    policy.cbSize = sizeof policy;
    policy.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status = {};
    status.cbSize = sizeof status;
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status))
        return GetLastError() ? GetLastError() : static_cast<DWORD>(CERT_E_CHAINING);
    return status.dwError;
}

// 0 when the certificate passes; else the reason, as the system gives it.
DWORD CertificateError(PCCERT_CONTEXT certificate, const std::wstring& host)
{
    PCCERT_CHAIN_CONTEXT chain = BuildChain(certificate);
    if (!chain) return GetLastError() ? GetLastError() : static_cast<DWORD>(CERT_E_CHAINING);
    // Revoked is refused; a state that could not be learnt is not.
    DWORD error = (chain->TrustStatus.dwErrorStatus & CERT_TRUST_IS_REVOKED)
                      ? static_cast<DWORD>(CRYPT_E_REVOKED)
                      : SslPolicyError(chain, host);
    CertFreeCertificateChain(chain);
    return error;
}

}  // namespace

bool IsServerCertificateTrusted(void* securityContext, const std::string& host)
{
    std::wstring wideHost = WideHost(host);
    PCCERT_CONTEXT certificate = nullptr;
    if (wideHost.empty() ||
        QueryContextAttributesW(static_cast<CtxtHandle*>(securityContext),
                                SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK ||
        !certificate)
        return false;
    DWORD error = CertificateError(certificate, wideHost);
    CertFreeCertificateContext(certificate);
    if (error != 0) {
        char line[96];
        std::snprintf(line, sizeof line, "Certificate check of %.40s : 0x%08lX", host.c_str(),
                      static_cast<unsigned long>(error));
        WriteLog(LOG_ERROR, line);
    }
    return error == 0;
}
