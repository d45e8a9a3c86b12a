#pragma once
// Inside the stage library the serial link and the stage controller derive from the library's
// own USB adapter layer: this header stands in for the program's one on the library's include
// path (stagelib/usb/CMakeLists.txt).
#include "stagelib/usb/k_usb_axo.h"

inline const QString builtin_adapter_id = QStringLiteral("FTDGBG19");
constexpr int usb_err_wrong_adapter = 100;
constexpr int usb_err_no_adapter = 200;

using Tusb = axo::Tusb;
