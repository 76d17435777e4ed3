// The highest signed release this machine has installed, kept in the
// launcher's own key for every user (32-bit registry view): a statement of a
// lower number is a rollback. Written with the install, removed with the
// uninstall.
#pragma once

#include <cstdint>

// 0 when no signed release is recorded (or the record is not a number).
uint64_t InstalledRelease();
// Records `release` unless a higher one is recorded already; false when the
// key cannot be written.
bool RecordInstalledRelease(uint64_t release);
void ForgetInstalledRelease();
