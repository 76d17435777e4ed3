// The controller side of the main window: the two worker threads, the start
// of the download, the resume file and the 200 ms timer that moves the
// launch from the manifest to the hand-off.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/BuiltInAddresses.h"
#include "app/LaunchProgress.h"
#include "app/ManifestFetch.h"
#include "app/PackageHasher.h"
#include "app/StreamedInstall.h"
#include "app/VarnelDlg.h"
#include "download/DownloadManager.h"
#include "download/ResumeIdentity.h"
#include "platform/Paths.h"
#include "platform/UnfollowedFile.h"
#include "log/LogWriter.h"
#include "support/CrashReport.h"
#include "texts/MessageBox.h"
#include "texts/UserTexts.h"

namespace {

// One copy per process, touched by the window thread only.
bool s_bFirstTickDone = false;
bool s_bInstallStarted = false;
bool s_bHandOffDone = false;
bool s_bInstallFailureShown = false;
// The round is over (given up, or its package finalised): the tick leaves
// the download alone until Start begins a new round.
bool s_bRoundOver = false;
int s_rampPercent = 0;
ActivityCycle s_activity;

int DrawRandom() { return std::rand(); }

// The box that tells the player why the package's file could not be prepared.
void ShowOutputFileProblem(OutputFileProblem problem)
{
    if (problem == OutputFileProblem::DiskFull) {
        ShowTaskModalBox(kDiskFull, kCaptionWarning, MB_ICONWARNING);
        return;
    }
    const wchar_t* text = problem == OutputFileProblem::NotOpened   ? kFileNotOpened
                          : problem == OutputFileProblem::NotMapped ? kFileNotMapped
                                                                    : kFileNotCreated;
    ShowTaskModalBox(text, kCaptionError, MB_ICONERROR);
}

// A partial file is resumed only as the file itself, never through a link
// (its chunks would go wherever that leads); it is reopened for writing, so
// a read-only or hidden mark is cleared.
bool ReadyForResume(const std::wstring& partial)
{
    CFileHandle file = OpenUnfollowed(partial, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      OPEN_EXISTING);
    return file.IsValid() && !IsLinkedFile(file) && MakePlain(file);
}

}  // namespace

// ---- worker threads ---------------------------------------------------------

void CVarnelDlg::StartWorker(LPTHREAD_START_ROUTINE body, CHandle& handle, DWORD& id)
{
    // An earlier thread of the kind has ended, or is ending: a fetch thread
    // enables Start as its last act, after its last message to this window.
    // Waiting for it keeps two from ever overlapping.
    if (handle.IsValid()) WaitForSingleObject(handle, INFINITE);
    handle.Attach(CreateThread(nullptr, 0, body, this, CREATE_SUSPENDED, &id));
    if (handle.IsValid())
        ResumeThread(handle);
    else
        id = 0;
}

void CVarnelDlg::StartFetchThread()
{
    StartWorker(FetchThreadProc, m_hFetchThread, m_fetchThreadId);
}

void CVarnelDlg::StartInstallThread()
{
    StartWorker(InstallThreadProc, m_hInstallThread, m_installThreadId);
}

void CVarnelDlg::WaitForWorkerThreads()
{
    for (CHandle* handle : {&m_hFetchThread, &m_hInstallThread}) {
        if (!handle->IsValid()) continue;
        WaitForSingleObject(*handle, INFINITE);
        handle->Close();
    }
}

DWORD WINAPI CVarnelDlg::FetchThreadProc(LPVOID param)
{
    auto* self = static_cast<CVarnelDlg*>(param);
    RaiseTestFaultIfAsked();  // test builds: the crash report's own test
    bool started = false;
    if (self->FetchManifest()) {
        Sleep(100);
        if (g_manifestAbandoned) return 1;  // not after a close
        started = self->StartOrSkipDownload();
    }
    return self->ReturnToIdleUnless(started);
}

DWORD WINAPI CVarnelDlg::DownloadInsteadThreadProc(LPVOID param)
{
    auto* self = static_cast<CVarnelDlg*>(param);
    return self->ReturnToIdleUnless(!g_manifestAbandoned && self->DownloadInstead());
}

DWORD CVarnelDlg::ReturnToIdleUnless(bool started)
{
    if (started || g_manifestAbandoned) return 1;
    // Start last: a click may come at once, and this thread sends nothing
    // to the window after it.
    m_lblStatus.SetWindowText(kStatusIdle);
    m_btnStart.EnableWindow(TRUE);
    return 1;
}

// ---- download start (fetch thread) -----------------------------------------

std::wstring CVarnelDlg::PackagePath() const
{
    return m_pTask ? JoinPath(CurrentFolderPath(), m_pTask->fileName) : L"";
}

BOOL CVarnelDlg::PackageFileExists() const { return m_pTask && PathExists(PackagePath()); }

bool CVarnelDlg::StartOrSkipDownload()
{
    if (PackageFileExists()) {
        // Accepted only when it matches the manifest: the timer has it
        // checked off the window thread, and downloads it instead if not.
        m_bPackageFound.store(TRUE, std::memory_order_release);
        PromptTick();
        return true;
    }
    return CheckPartialFile() && StartDownload();
}

bool CVarnelDlg::DownloadInstead()
{
    return ClearLeftover(PackagePath()) && CheckPartialFile() && StartDownload();
}

bool CVarnelDlg::ClearLeftover(const std::wstring& path)
{
    Removal removal = RemoveOwnFileRetrying(path);
    if (removal == Removal::Gone) return true;
    // A file another program holds open, or a link that cannot be removed,
    // gets the box that names it: nothing is ever written through a link.
    // Anything else in the way (a folder of that name) is reported by the
    // step that then fails to make the file.
    if (removal == Removal::Stays) {
        WriteLog(LOG_WARNING, L"Leftover cannot be removed : " + path);
        return true;
    }
    WriteLog(LOG_ERROR, L"Leftover file cannot be replaced : " + path);
    ShowTaskModalBox(FormatUserText(kLeftoverInUseFormat, path.c_str()).c_str(), kCaptionError,
                     MB_ICONERROR);
    return false;
}

bool CVarnelDlg::CheckPartialFile()
{
    // A resume table is trusted only while its partial file exists and
    // belongs to the package of this manifest: a package published anew
    // under the same name must not be mixed with the old one's chunks.
    std::string identity = m_pTask ? ResumeIdentityText(*m_pTask, m_expectedMd5) : "";
    std::wstring partial = m_pTask ? PackagePath() + L".tmp" : L"";
    bool partialFound = m_pTask && PathExists(partial);
    bool samePackage = partialFound && ResumeIdentityMatches(kResumeIdentityFile, identity);
    if (samePackage && ReadyForResume(partial)) return true;
    if (partialFound) {
        WriteLog(LOG_WARNING, (samePackage ? L"Partial file is a link, discarded : "
                                           : L"Partial file of another package discarded : ") +
                                  partial);
        if (!ClearLeftover(partial)) return false;
    }
    ForgetDownload();
    // Written before the first chunk can be: any partial file from now on is this package's.
    if (m_pTask && !SaveResumeIdentity(kResumeIdentityFile, identity))
        WriteLog(LOG_WARNING, std::string("Cannot write ") + kResumeIdentityFile);
    return true;
}

bool CVarnelDlg::StartDownload()
{
    if (!m_pTask) {
        ShowTaskModalBox(kManifestFailed, kCaptionWarning, MB_ICONWARNING);
        return false;
    }
    // Seconds for a large package: a close meanwhile ends it, and nothing starts.
    const ReleaseStatement* digests =
        ChunkDigestStatement(m_pReleaseStatement.get(), m_pTask->size);
    if (digests && !ForgetUnmatchedChunks(PackagePath() + L".tmp", m_pTask->size, *digests,
                                          m_chunkFlags, g_manifestAbandoned))
        return false;
    m_pHasher = std::make_unique<PackageHasher>(m_pTask->size, m_pReleaseStatement != nullptr,
                                                m_chunkFlags);
    m_pStreamed = MakeStreamedInstall();
    DownloadJob* job = m_runPool.Acquire();
    job->task = m_pTask.get();
    job->outstanding = 0;
    job->observer = m_pStreamed ? static_cast<ChunkObserver*>(m_pStreamed.get()) : m_pHasher.get();
    if (m_pDownloadManager->Start(job, m_chunkFlags)) {
        // The timer starts the install thread, which unpacks as chunks come.
        if (m_pStreamed) m_bStreaming.store(TRUE, std::memory_order_release);
        return true;
    }
    // The round ends here, and a new one starts with the next click on Start.
    ShowOutputFileProblem(m_pDownloadManager->OutputProblem());
    m_pDownloadManager->StopUnits();
    m_runPool.Release(job);
    m_pStreamed.reset();
    m_pHasher.reset();
    return false;
}

std::unique_ptr<StreamedInstall> CVarnelDlg::MakeStreamedInstall()
{
    if (m_pTask->size == 0) return nullptr;
    // A statement with a digest for every chunk gates each chunk; an older
    // statement, or none, leaves the check to the whole package.
    DownloadManager* manager = m_pDownloadManager.get();
    return std::make_unique<StreamedInstall>(
        m_pTask->size, ChunkDigestStatement(m_pReleaseStatement.get(), m_pTask->size), m_chunkFlags,
        [manager](uint32_t index) { manager->HurryChunk(index); }, m_pHasher.get());
}

// ---- resume file (window thread) ---------------------------------------------

void CVarnelDlg::LoadResumeFile()
{
    m_pDownloadManager->SetBaseUrl(PrimaryServerRoot());
    m_pDownloadManager->SetOtherBaseUrl(FallbackServerRoot());
    m_bResumeFound = LoadChunkFlags(kResumeTableFile, m_chunkFlags) ? TRUE : FALSE;
}

void CVarnelDlg::SaveResumeFile()
{
    SaveChunkFlags(kResumeTableFile, m_chunkFlags);
}

void CVarnelDlg::ForgetDownload()
{
    std::memset(m_chunkFlags.flags, 0, sizeof m_chunkFlags.flags);
    m_bResumeFound = FALSE;
    DeleteResumeFiles();
}

// ---- the timer ----------------------------------------------------------------

void CVarnelDlg::SetPercentLabel(CTransparentStatic& label, int percent)
{
    SetLabelText(label, (std::to_wstring(percent) + L"%").c_str());
}

void CVarnelDlg::SetLabelText(CTransparentStatic& label, const wchar_t* text)
{
    // A label repaints its spot of the window at once on every new text;
    // the same text again would change nothing on the screen.
    if (label.GetWindowText() != text) label.SetWindowText(text);
}

void CVarnelDlg::InvalidateUnder(CWnd& control)
{
    RECT area;
    control.GetWindowRect(&area);
    ScreenToClient(&area);
    InvalidateRect(&area, FALSE);
}

void CVarnelDlg::UpdateActivityBar()
{
    int percent = NextActivityPercent(s_activity, m_bPackageReady, DrawRandom);
    m_activityBar.SetPos(percent);
    SetPercentLabel(m_lblActivityPercent, percent < 100 ? percent : 100);
    InvalidateUnder(m_activityBar);
}

bool CVarnelDlg::UpdateDownloadBar()
{
    if (m_bPackageReady) {
        m_downloadBar.SetPos(100);
        SetPercentLabel(m_lblDownloadPercent, 100);
        InvalidateUnder(m_downloadBar);
        return true;
    }
    if (s_bRoundOver) return false;
    DownloadJob* finished = m_pDownloadManager->CollectFinished(m_chunkFlags);
    m_pDownloadManager->GetProgress(m_totalBytes, m_doneBytes);
    if (m_totalBytes == 0) {
        SetPercentLabel(m_lblDownloadPercent, 0);
        return false;
    }
    DownloadBarTick tick = NextDownloadBar(s_rampPercent, m_bResumeFound, m_totalBytes, m_doneBytes,
                                           m_downloadBar.GetPos());
    if (tick.changed) {
        m_downloadBar.SetPos(tick.position);
        if (tick.shrank) InvalidateUnder(m_downloadBar);
    }
    SetPercentLabel(m_lblDownloadPercent, tick.labelPercent);
    if (finished) {
        CFileHandle output(std::exchange(finished->file, INVALID_HANDLE_VALUE));
        m_runPool.Release(finished);
        // Set first: ticks under the checks' boxes leave the round alone
        // (they would write the resume table again).
        s_bRoundOver = true;
        if (m_bStreaming) m_pStreamed->NoMoreChunks();
        if (!FinalizePackage(std::move(output))) EndDownloadRound();
    } else {
        SaveResumeFile();
        if (m_pDownloadManager->Servers().Check()) GiveUpDownload();
    }
    return true;
}

void CVarnelDlg::GiveUpDownload()
{
    // The partial file and the resume table stay for the next round, which
    // the player starts with Start, or for the next start of the program.
    s_bRoundOver = true;
    EndDownloadRound();
    SaveResumeFile();
    ShowTaskModalBox(kDownloadFailed, kCaptionWarning, MB_ICONWARNING);
}

void CVarnelDlg::EndDownloadRound()
{
    m_pDownloadManager->StopUnits();
    if (DownloadJob* job = m_pDownloadManager->EndRound(m_chunkFlags)) m_runPool.Release(job);
    EndStreamedInstall();
    m_pHasher.reset();  // the next round hashes from the file's start again
    SetLabelText(m_lblStatus, kStatusIdle);
    m_btnStart.EnableWindow(TRUE);
}

void CVarnelDlg::EndStreamedInstall()
{
    if (!m_bStreaming) return;
    m_pStreamed->Stop();
    // Its waits all answer false now: the thread ends soon.
    if (m_hInstallThread.IsValid()) WaitForSingleObject(m_hInstallThread, INFINITE);
    m_bStreaming = FALSE;
    s_bInstallStarted = false;  // the next round installs again
    m_pStreamed.reset();
}

void CVarnelDlg::OnTimer(UINT_PTR id)
{
    // Each one-shot flag is set before its action: a message box inside the
    // action runs a nested loop in which further ticks arrive.
    if (!s_bFirstTickDone) {
        s_bFirstTickDone = true;
        OnStartClicked();
    }
    UpdateActivityBar();
    if (FollowPackageCheck() || !UpdateDownloadBar()) return;
    if (m_bPackageReady && !m_bInstallFailed) SetLabelText(m_lblStatus, kStatusInstalling);
    // A streamed install starts with the download, any other once the
    // package is ready.
    if ((m_bPackageReady || m_bStreaming) && !m_bInstallFailed && !s_bInstallStarted) {
        s_bInstallStarted = true;
        StartInstallThread();
    }
    if (m_bInstallFailed && !s_bInstallFailureShown) {
        s_bInstallFailureShown = true;
        ReportFailedInstall();
    }
    // The install thread wrote the uninstall entry before its other pointers.
    if (m_bInstallDone && !s_bHandOffDone) {
        s_bHandOffDone = true;
        HandOffToLauncher();
        return;
    }
    CImageDialog::OnTimer(id);
}

void CVarnelDlg::ReportFailedInstall()
{
    // Back to idle; the verified package stays in the start folder, so the
    // next start installs it without downloading.
    SetLabelText(m_lblStatus, kStatusIdle);
    if (!m_bInstallFailureReported)
        ShowTaskModalBox(kInstallFailed, kCaptionWarning, MB_ICONWARNING);
}

const char* CVarnelDlg::LaunchPhase() const
{
    if (m_bInstallDone) return "handing off";
    if (m_bInstallFailed) return "idle after a failed install";
    if (m_pChecker) return "checking the package";
    // A streamed install runs beside the download: the phase is the download's.
    if (s_bInstallStarted && m_bPackageReady) return "installing";
    if (m_btnStart.IsWindowEnabled()) return "idle";
    return m_totalBytes > 0 ? "downloading" : "fetching the manifest";
}

void CVarnelDlg::OnStartClicked()
{
    // Only an enabled Start starts a round: a command posted by another
    // program while one runs is ignored.
    if (!m_btnStart.IsWindowEnabled()) return;
    s_bRoundOver = false;
    m_lblStatus.SetWindowText(kStatusDownloading);
    m_btnStart.EnableWindow(FALSE);
    StartFetchThread();
}
