// The manifest fetch (fetch thread) and the final checks of the downloaded
// package (window thread).
#include "app/BuiltInAddresses.h"
#include "download/DownloadManager.h"
#include "log/LogWriter.h"
#include "app/ManifestFetch.h"
#include "app/PackageCheck.h"
#include "app/VarnelDlg.h"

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
    if (!FetchValidManifest(PrimaryServerRoot() + PRIMARY_MANIFEST_PATH, fields)) {
        if (!FetchValidManifest(FallbackServerRoot() + FALLBACK_MANIFEST_PATH, fields)) {
            // After a close nobody is there to read it.
            if (!g_manifestAbandoned)
                ShowTaskModalBox("配置文件下载错误,请重新运行程序", "WARNING!", MB_ICONWARNING);
            return 0;
        }
        m_pDownloadManager->SetBaseUrl(FallbackServerRoot());
        m_pDownloadManager->SetOtherBaseUrl(PrimaryServerRoot());
    }
    delete m_pTask;
    m_pTask = new DownloadTask{fields.fileName, fields.remoteFolder, fields.size};
    m_expectedMd5 = fields.expectedMd5;
    m_pDownloadManager->PrepareUnits();
    return 1;
}

BOOL CVarnelDlg::FinalizePackage()
{
    std::string package = PackagePath();
    if (!MoveFileExA((package + ".tmp").c_str(), package.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        ShowTaskModalBox("文件错误", "ERROR!", MB_ICONERROR);
        return FALSE;
    }
    if (VerifyPackage() != 0) {
        ShowTaskModalBox("文件验证错误", "ERROR!", MB_ICONERROR);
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
        ShowTaskModalBox("文件下载错误, 请重新下载", "提示!", MB_ICONERROR);
    return result == PackageCheck::Accepted ? 0 : 1;
}
