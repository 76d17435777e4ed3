// The package check on a thread of its own, so that the window goes on
// while the package is read: a downloaded package, held open, waits for the
// tail its in-flight hashing has not reached (or, when those digests are not
// known, is read once); a package found in the start folder is opened and
// read once. Then size and digests are compared as CheckOpenPackage does.
// Stop ends the read within one 2 MiB block, without a verdict.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/PackageCheck.h"
#include "app/PackageHasher.h"
#include "download/Runnable.h"
#include "download/WorkerThread.h"
#include "platform/Handle.h"
#include "release/ReleaseStatement.h"

// What the manifest (and, for a signed release, its statement) expects.
struct PackageExpectation {
    uint32_t size = 0;
    std::string md5;
    std::optional<ReleaseStatement> signedRelease;
};

class PackageChecker : public Runnable {
public:
    // A package found at `path`, opened for the check (others may only read it).
    PackageChecker(std::wstring path, PackageExpectation expected, std::function<void()> finished);
    // A downloaded package held in `file`, with the hashing that followed its
    // download (null: none).
    PackageChecker(CFileHandle file, std::unique_ptr<PackageHasher> hasher,
                   PackageExpectation expected, std::function<void()> finished);
    // Stops the check and waits for its thread.
    ~PackageChecker();
    PackageChecker(const PackageChecker&) = delete;
    PackageChecker& operator=(const PackageChecker&) = delete;

    // Starts the thread; `finished` runs on it once the verdict is in.
    void Start();
    // From any thread: the verdict will be Stopped.
    void Stop();
    // True once the verdict is in (it stays; a thread that could not start
    // never has one).
    bool Finished() const { return m_finished.load(std::memory_order_acquire); }
    // Only once Finished.
    PackageCheck Verdict() const { return m_verdict; }
    const PackageRefusal& Refusal() const { return m_refusal; }
    // Only once Finished: the file as it was checked, still open and shared
    // for reading only (invalid when a found package was not accepted).
    CFileHandle TakeFile() { return std::move(m_file); }

    void Run() override;

private:
    const std::wstring m_path;  // empty for a downloaded package
    const PackageExpectation m_expected;
    const std::function<void()> m_whenFinished;
    CFileHandle m_file;
    const std::unique_ptr<PackageHasher> m_hasher;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    PackageCheck m_verdict = PackageCheck::Stopped;
    PackageRefusal m_refusal;
    WorkerThread m_thread;
};
