#include "foundation/tools/bk_oversion.h"

#include "foundation/tools/bk_oreg.h"

#include <QDir>
#include <QFileInfo>

oversion_tool oversion;

QString oversion_tool::get_file_info(const QString& datei, const QString& was) const
{
    const oreg_environment& env = oreg_env();
    if (datei.isEmpty() || env.file_name.isEmpty())
        return {};
    if (QFileInfo(datei).absoluteFilePath() != QFileInfo(env.file_name).absoluteFilePath())
        return {};
    return env.version.value(was);
}

QDateTime oversion_tool::get_file_datetime(const QString& datei) const
{
    if (datei.isEmpty())
        return {};
    const QFileInfo fi(datei);
    const QDir dir(fi.absolutePath(), fi.fileName(), QDir::Name,
                   QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QFileInfoList hits = dir.entryInfoList();
    if (hits.isEmpty())
        return {};
    return hits.first().lastModified();
}
