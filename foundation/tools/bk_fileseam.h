#pragma once
// Test seam for file writes: tests run as root, so "this folder is not writable" is injected
// here instead of made with chmod. Writers in this folder consult write_denied() first.
#include <QString>

#include <functional>

using write_denied_fn = std::function<bool(const QString& absolute_path)>;

// Empty by default (nothing denied).
write_denied_fn& write_denied_hook();

// True when the hook refuses writing path (given absolute to the hook).
bool write_denied(const QString& path);
