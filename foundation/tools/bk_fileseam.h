#pragma once
// Test seam for file writes: tests run as root, so "this folder is not writable" is injected
// instead of made with chmod. The hook lives with the whole-file writer, which every writer uses.
#include "platform/files/whole_file.h"
