#include "app/PackageChecker.h"

#include <utility>

PackageChecker::PackageChecker(std::wstring path, PackageExpectation expected,
                               std::function<void()> finished)
    : m_path(std::move(path)),
      m_expected(std::move(expected)),
      m_whenFinished(std::move(finished)),
      m_thread(this)
{}

PackageChecker::PackageChecker(CFileHandle file, std::unique_ptr<PackageHasher> hasher,
                               PackageExpectation expected, std::function<void()> finished)
    : m_expected(std::move(expected)),
      m_whenFinished(std::move(finished)),
      m_file(std::move(file)),
      m_hasher(std::move(hasher)),
      m_thread(this)
{}

PackageChecker::~PackageChecker()
{
    Stop();
    m_thread.Join();
}

void PackageChecker::Start() { m_thread.Start(); }

void PackageChecker::Stop()
{
    m_stop = true;
    if (m_hasher) m_hasher->Stop();
}

void PackageChecker::Run()
{
    const ReleaseStatement* signedRelease =
        m_expected.signedRelease ? &*m_expected.signedRelease : nullptr;
    if (m_path.empty()) {
        PackageDigests digests;
        bool known = m_hasher && m_hasher->Finish(digests);
        m_verdict = CheckOpenPackage(m_file, m_expected.size, m_expected.md5, signedRelease,
                                     known ? &digests : nullptr, &m_refusal, &m_stop);
    } else {
        m_verdict = CheckPackageFile(m_path, m_expected.size, m_expected.md5, signedRelease,
                                     &m_file, &m_refusal, &m_stop);
    }
    m_finished.store(true, std::memory_order_release);
    if (m_whenFinished) m_whenFinished();
}
