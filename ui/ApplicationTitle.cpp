// The title rule and the executable's file name.
#include "ui/ApplicationTitle.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <climits>
#include <unistd.h>

std::string ApplicationTitle(std::string_view exeFileName)
{
    QString name = QString::fromUtf8(exeFileName.data(), static_cast<qsizetype>(exeFileName.size()));
    const qsizetype separator = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(separator + 1);
    if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return {};
    // The first character stays as it is (one that needs two UTF-16 units counts as one).
    const qsizetype first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return (name.left(first) + name.mid(first).toLower()).toStdString();
}

std::string ExecutableFileName()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath().toStdString();
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}
