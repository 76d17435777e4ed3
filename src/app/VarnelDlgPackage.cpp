// The manifest fetch (fetch thread) and the final checks of the downloaded
// package (window thread).
#include <string>
#include <utility>

#include "app/BuiltInAddresses.h"
#include "app/ManifestFetch.h"
#include "app/PackageCheck.h"
#include "app/VarnelDlg.h"
#include "download/DownloadManager.h"
#include "log/LogWriter.h"
#include "texts/MessageBox.h"
#include "texts/UserTexts.h"

namespace {

// A manifest counts as delivered by a server only when the transfer ended
// with status 200 and the text passes every check.
bool FetchValidManifest(const std::string& address, ManifestFields& fields)
{
    ManifestBuffer buffer;
    if (!FetchSmallText(buffer, address)) return false;
    if (ParseManifest(buffer, fields)) return true;
    WriteLog(LOG_WARNING, "Manifest refused : " + address);
    return false;
}

}  // namespace

int CVarnelDlg::FetchManifest()
{
    m_runPool.Reserve(20);
    ManifestFields fields;
    // Each round begins with both servers trusted, the one that delivered
    // the manifest in use and the other behind it.
    std::string current = PrimaryServerRoot(), other = FallbackServerRoot();
    if (!FetchValidManifest(current + kPrimaryManifestPath, fields)) {
        std::swap(current, other);
        if (!FetchValidManifest(current + kFallbackManifestPath, fields)) {
            // After a close nobody is there to read it.
            if (!g_manifestAbandoned)
                ShowTaskModalBox(kManifestFailed, kCaptionWarning, MB_ICONWARNING);
            return 0;
        }
    }
    m_pDownloadManager->Servers().NewRound(current, other);
    m_pTask.reset(new DownloadTask{fields.fileName, fields.remoteFolder, fields.size});
    m_expectedMd5 = fields.expectedMd5;
    m_pDownloadManager->PrepareUnits();
    return 1;
}

BOOL CVarnelDlg::FinalizePackage()
{
    std::string package = PackagePath();
    if (!MoveFileExA((package + ".tmp").c_str(), package.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ShowTaskModalBox(kPackageMissing, kCaptionError, MB_ICONERROR);
        return FALSE;
    }
    if (VerifyPackage() != 0) {
        ShowTaskModalBox(kPackageCheckFailed, kCaptionError, MB_ICONERROR);
        // Never keep a package that failed: the next start would take it
        // as present. The next start downloads afresh instead.
        DeleteFileA(package.c_str());
        ForgetDownload();
        return FALSE;
    }
    return TRUE;
}

int CVarnelDlg::VerifyPackage()
{
    PackageCheck result = CheckPackageFile(PackagePath(), m_pTask->size, m_expectedMd5);
    if (result == PackageCheck::TooShort)
        ShowTaskModalBox(kPackageDownloadFailed, kCaptionNotice, MB_ICONERROR);
    return result == PackageCheck::Accepted ? 0 : 1;
}
