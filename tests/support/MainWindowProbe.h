// The main window as tests drive it: never shown, its protected steps and
// members in reach. With a downloader it owns a fresh download manager, as
// OnInitDialog would make one.
#pragma once

#include "app/VarnelDlg.h"
#include "download/DownloadManager.h"

class MainWindowProbe : public CVarnelDlg {
public:
    enum class Downloader { NONE, CREATED };

    explicit MainWindowProbe(Downloader downloader = Downloader::NONE)
    {
        if (downloader == Downloader::CREATED) CreateDownloadManager();
    }
    // Replaces the download manager with a fresh one.
    DownloadManager& CreateDownloadManager()
    {
        m_pDownloadManager = std::make_unique<DownloadManager>();
        return *m_pDownloadManager;
    }

    using CVarnelDlg::CheckPartialFile;
    using CVarnelDlg::FetchManifest;
    using CVarnelDlg::FinalizePackage;
    using CVarnelDlg::ReportFailedInstall;
    using CVarnelDlg::StartDownload;
    using CVarnelDlg::StartOrSkipDownload;

    using CVarnelDlg::m_bInstallDone;
    using CVarnelDlg::m_bInstallFailed;
    using CVarnelDlg::m_bPackageReady;
    using CVarnelDlg::m_bResumeFound;
    using CVarnelDlg::m_checkedPackage;
    using CVarnelDlg::m_chunkFlags;
    using CVarnelDlg::m_expectedMd5;
    using CVarnelDlg::m_installDir;
    using CVarnelDlg::m_pDownloadManager;
    using CVarnelDlg::m_pHasher;
    using CVarnelDlg::m_pTask;
    using CVarnelDlg::m_unpackedBytes;
};
