// Construction and destruction of the controller; its operations live with
// the subsystem they belong to.
#include "app/VarnelDlg.h"

#include "app/PackageChecker.h"
#include "app/PackageHasher.h"
#include "app/StreamedInstall.h"
#include "download/DownloadManager.h"
#include "framework/WinApp.h"
#include "resource.h"

CVarnelDlg::CVarnelDlg(CWnd* parent)
    : CImageDialog(IDD_VARNEL_DIALOG, parent),
      m_hIcon(LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_MAINFRAME))),
      m_bResumeFound(FALSE),
      m_totalBytes(0),
      m_doneBytes(0),
      m_bPackageReady(FALSE),
      m_bInstallDone(FALSE),
      m_bInstallFailed(FALSE),
      m_bInstallFailureReported(FALSE),
      m_bPackageFound(FALSE),
      m_fetchThreadId(0),
      m_installThreadId(0)
{}

CVarnelDlg::~CVarnelDlg()
{
    if (m_bStreaming) m_pStreamed->Stop();
    m_pChecker.reset();  // before the hashing it may be waiting for
    WaitForWorkerThreads();
    m_pDownloadManager.reset();
    m_pStreamed.reset();  // after the units that tell it of their chunks
    m_pHasher.reset();
    m_pTask.reset();
}
