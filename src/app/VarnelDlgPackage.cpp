// The manifest fetch (fetch thread) and the final checks of the package,
// which the window thread starts and concludes and a thread of their own runs.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/BuiltInAddresses.h"
#include "app/ManifestFetch.h"
#include "app/ManifestRelease.h"
#include "app/PackageCheck.h"
#include "app/PackageChecker.h"
#include "app/PackageHasher.h"
#include "app/StreamedInstall.h"
#include "app/VarnelDlg.h"
#include "download/DownloadManager.h"
#include "download/ProxyChoice.h"
#include "download/SystemProxySettings.h"
#include "platform/FileRetry.h"
#include "platform/Paths.h"
#include "platform/UnfollowedFile.h"
#include "install/InstalledRelease.h"
#include "log/LogWriter.h"
#include "encoding/TextConversion.h"
#include "release/ReleaseKeyRing.h"
#include "texts/MessageBox.h"
#include "texts/UserTexts.h"

namespace {

bool s_bReleaseKeysReported = false;  // fetch thread only

// One manifest fetch over both servers under the build's release keys.
struct ManifestRound {
    ReleaseKeyRing keys;
    uint64_t installedRelease = 0;  // no older signed release may replace it
    ReleaseStatement statement;   // the last one checked
    bool releaseRefused = false;  // a manifest came, but no statement verified it
};

// Once per process: whether this build takes only signed releases.
void ReportReleaseKeys(const ReleaseKeyRing& keys)
{
    if (s_bReleaseKeysReported) return;
    s_bReleaseKeysReported = true;
    if (!keys.required)
        WriteLog(LOG_WARNING, "Release is unsigned: this build has no release keys");
    else if (!keys.problem.empty())
        WriteLog(LOG_ERROR, "Release keys " + keys.origin + " : " + keys.problem +
                                ", no release can be verified");
    else
        WriteLog(LOG_NORMAL, "Signed releases only: " + std::to_string(keys.keys.size()) +
                                 " release key(s), " + keys.origin);
}

// With release keys, a manifest counts only with a statement beside it on
// the same server that verifies; the log names the reason when it does not.
bool ReleaseAdmits(const std::string& address, const std::string& text,
                   const ManifestFields& fields, ManifestRound& round, ServerRoute& route)
{
    if (!round.keys.required) return true;
    ReleaseVerdict verdict = FetchReleaseStatement(address, text, fields.size,
                                                   round.installedRelease, round.keys.keys,
                                                   round.statement, &route);
    if (verdict == ReleaseVerdict::Verified) {
        WriteLog(LOG_NORMAL, "Release verified with key " + round.statement.keyId + " : " +
                                 ReleaseStatementAddress(address));
        return true;
    }
    round.releaseRefused = true;
    WriteLog(LOG_WARNING, std::string("Release not verified (") + ReleaseVerdictName(verdict) +
                              ") : " + ReleaseStatementAddress(address));
    if (verdict == ReleaseVerdict::Rollback)
        WriteLog(LOG_WARNING, "Release " + std::to_string(round.statement.release) +
                                  " is older than the installed release " +
                                  std::to_string(round.installedRelease));
    return false;
}

// A manifest counts as delivered by a server only when the transfer ended
// with status 200, the text passes every check and the release admits it.
// The manifest and its statement come by the server's route.
bool FetchValidManifest(const std::string& address, ManifestFields& fields, ManifestRound& round,
                        ServerRoute& route)
{
    ManifestBuffer buffer;
    if (!FetchSmallText(buffer, address, nullptr, &route)) return false;
    if (!ParseManifest(buffer, fields)) {
        WriteLog(LOG_WARNING, "Manifest refused : " + address);
        return false;
    }
    return ReleaseAdmits(address, buffer, fields, round, route);
}

// The route to each server, chosen when the round starts and logged. The
// player's Internet Options count only when releases are signed: any
// program of the player can change them, and then no proxy can change what
// is installed, only withhold it.
ServerRoute RouteTo(const std::string& root, const ManifestRound& round,
                    SystemProxySettings& settings)
{
    ServerRoute route = ChooseRoute(root, round.keys.required, settings);
    WriteLog(LOG_NORMAL, route.Describe());
    return route;
}

// Whether a proxy on the way to either server asked for a login the
// program cannot give: the round ends with its box, no other way is tried.
bool ProxyLoginRefused(const ServerRoute& route)
{
    if (!route.loginRefused) return false;
    if (!g_manifestAbandoned) ShowTaskModalBox(kProxyLoginRefused, kCaptionWarning, MB_ICONWARNING);
    return true;
}

}  // namespace

int CVarnelDlg::FetchManifest()
{
    m_runPool.Reserve(20);
    ManifestFields fields;
    ManifestRound round;
    round.keys = LoadReleaseKeys();
    ReportReleaseKeys(round.keys);
    if (round.keys.required) round.installedRelease = InstalledRelease();
    // Each round begins with both servers trusted, the one that delivered
    // the manifest in use and the other behind it.
    std::string current = PrimaryServerRoot(), other = FallbackServerRoot();
    SystemProxySettings proxySettings;
    ServerRoute currentRoute = RouteTo(current, round, proxySettings);
    ServerRoute otherRoute = RouteTo(other, round, proxySettings);
    if (!FetchValidManifest(current + kPrimaryManifestPath, fields, round, currentRoute)) {
        if (ProxyLoginRefused(currentRoute)) return 0;
        std::swap(current, other);
        std::swap(currentRoute, otherRoute);
        if (!FetchValidManifest(current + kFallbackManifestPath, fields, round, currentRoute)) {
            if (ProxyLoginRefused(currentRoute)) return 0;
            // After a close nobody is there to read it.
            if (!g_manifestAbandoned)
                ShowTaskModalBox(round.releaseRefused ? kReleaseNotVerified : kManifestFailed,
                                 kCaptionWarning, MB_ICONWARNING);
            return 0;
        }
    }
    m_pDownloadManager->Servers().NewRound(current, other);
    m_pDownloadManager->SetRoutes({currentRoute, otherRoute});
    m_pTask.reset(
        new DownloadTask{fields.fileName, fields.remoteFolder, fields.size, fields.record});
    m_expectedMd5 = fields.expectedMd5;
    m_pReleaseStatement.reset(round.keys.required ? new ReleaseStatement(round.statement)
                                                  : nullptr);
    m_pDownloadManager->PrepareUnits();
    return 1;
}

BOOL CVarnelDlg::FinalizePackage(CFileHandle output)
{
    std::wstring package = PackagePath();
    if (!output.IsValid() ||
        !RetryWhileHeld(L"rename", package + L".tmp",
                        [&] { return RenameHeldFile(output, package); })) {
        EndStreamedInstall();
        if (FileRetriesAbandoned()) return FALSE;  // closed meanwhile: nobody to tell
        WriteLog(LOG_ERROR, L"Package cannot be renamed (error " +
                                std::to_wstring(GetLastError()) + L") : " + package + L".tmp");
        m_pHasher.reset();
        // The whole partial file stays with its table: Start renames it again.
        SaveResumeFile();
        ShowTaskModalBox(kPackageMissing, kCaptionError, MB_ICONERROR);
        return FALSE;
    }
    // Checked through the handle that held it since its first byte, with
    // the digests computed while it arrived.
    StartPackageCheck(std::make_unique<PackageChecker>(std::move(output), std::move(m_pHasher),
                                                       ExpectedPackage(), [this] { PromptTick(); }),
                      true);
    return TRUE;
}

PackageExpectation CVarnelDlg::ExpectedPackage() const
{
    PackageExpectation expected{m_pTask->size, m_expectedMd5, std::nullopt};
    if (m_pReleaseStatement) expected.signedRelease = *m_pReleaseStatement;
    return expected;
}

void CVarnelDlg::StartPackageCheck(std::unique_ptr<PackageChecker> checker, bool downloaded)
{
    WriteLog(LOG_NORMAL, L"Package check started : " + PackagePath());
    SetLabelText(m_lblStatus, kStatusChecking);
    m_pChecker = std::move(checker);
    m_bCheckingDownload = downloaded;
    m_pChecker->Start();
}

bool CVarnelDlg::FollowPackageCheck()
{
    if (!m_pChecker && m_bPackageFound.exchange(FALSE, std::memory_order_acquire))
        StartPackageCheck(std::make_unique<PackageChecker>(PackagePath(), ExpectedPackage(),
                                                           [this] { PromptTick(); }),
                          false);
    if (!m_pChecker) return false;
    if (!m_pChecker->Finished()) return true;
    PackageCheck verdict = m_pChecker->Verdict();
    LogPackageCheck(verdict, m_pChecker->Refusal());
    CFileHandle package = m_pChecker->TakeFile();
    // Ended first, with the hashing's view of the file, so that a refused
    // package can be deleted; ticks under the boxes below see no check.
    m_pChecker.reset();
    if (!m_bCheckingDownload) {
        ConcludeFoundCheck(verdict, std::move(package));
        return false;
    }
    m_bPackageReady = ConcludeDownloadedCheck(verdict, std::move(package));
    if (m_bStreaming) m_pStreamed->SetVerdict(m_bPackageReady != FALSE);
    if (!m_bPackageReady) EndDownloadRound();
    return false;
}

BOOL CVarnelDlg::ConcludeDownloadedCheck(PackageCheck verdict, CFileHandle package)
{
    if (verdict == PackageCheck::Accepted) {
        // Unpacked through the handle that held it since its first byte.
        m_checkedPackage = std::move(package);
        return TRUE;
    }
    if (verdict == PackageCheck::TooShort)
        ShowTaskModalBox(kPackageDownloadFailed, kCaptionNotice, MB_ICONERROR);
    // Never keep a package that failed, nor its resume table: the next
    // start would take it as present. Start downloads afresh instead.
    // The install that unpacked it meanwhile ends first (it holds it).
    EndStreamedInstall();
    package.Close();
    RemoveOwnFileRetrying(PackagePath());
    ForgetDownload();
    ShowTaskModalBox(kPackageCheckFailed, kCaptionError, MB_ICONERROR);
    return FALSE;
}

void CVarnelDlg::ConcludeFoundCheck(PackageCheck verdict, CFileHandle package)
{
    if (verdict == PackageCheck::Accepted) {
        m_checkedPackage = std::move(package);
        m_bPackageReady = TRUE;
        return;
    }
    // A package left in the folder may be stale or damaged: it is fetched
    // afresh.
    WriteLog(LOG_WARNING, (verdict == PackageCheck::Linked
                               ? L"Package is a link, downloading again : "
                               : L"Package does not match the manifest, downloading again : ") +
                              m_pTask->fileName);
    SetLabelText(m_lblStatus, kStatusDownloading);
    StartWorker(DownloadInsteadThreadProc, m_hFetchThread, m_fetchThreadId);
}

void CVarnelDlg::LogPackageCheck(PackageCheck result, const PackageRefusal& refusal) const
{
    if (result == PackageCheck::Unreadable)
        WriteLog(LOG_ERROR, L"Package cannot be read : " + PackagePath());
    else if (result != PackageCheck::Accepted && result != PackageCheck::Linked &&
             result != PackageCheck::Stopped)
        WriteLog(LOG_ERROR, WideFromAnsi("Package refused by its " + refusal.check +
                                         " check : expected " + refusal.expected + ", found " +
                                         refusal.found + " : ") +
                                PackagePath());
}
