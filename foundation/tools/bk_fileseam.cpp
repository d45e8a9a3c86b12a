/*
 * Keeps one process-wide hook that may refuse writes by absolute path; without a hook nothing is
 * refused.
 */
#include "foundation/tools/bk_fileseam.h"

#include <QFileInfo>

write_denied_fn& write_denied_hook()
{
    static write_denied_fn hook;
    return hook;
}

bool write_denied(const QString& path)
{
    const write_denied_fn& hook = write_denied_hook();
    return hook && !path.isEmpty() && hook(QFileInfo(path).absoluteFilePath());
}
