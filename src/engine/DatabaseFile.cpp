#include "engine/DatabaseFile.h"

#include <QFile>
#include <QFileInfo>

namespace gk::engine {

namespace {

constexpr int HeaderSize = 100;

quint32 bigEndian(const QByteArray& bytes, int offset, int width)
{
    quint32 v = 0;
    for (int i = 0; i < width; ++i)
        v = v << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return v;
}

QString restoreAdvice()
{
    return QStringLiteral("Obnovite jo iz varnostne kopije ali poženite \"Indeksiranje\" v meniju Orodja.");
}

} // namespace

std::optional<QString> databaseFileProblem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("Datoteka baze %1 ne obstaja.").arg(path);
    if (!info.isFile())
        return QStringLiteral("%1 ni datoteka baze.").arg(path);
    if (info.size() == 0)
        return QStringLiteral("Datoteka %1 je prazna: to ni baza podatkov programa.").arg(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("Datoteke %1 ni mogoče brati: %2").arg(path, f.errorString());
    const QByteArray header = f.read(HeaderSize);
    if (!header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return QStringLiteral("Datoteka %1 ni baza podatkov programa (tuja ali poškodovana datoteka).").arg(path);
    if (header.size() < HeaderSize)
        return QStringLiteral("Datoteka %1 je okrnjena. %2").arg(path, restoreAdvice());
    // The page count in the header is valid when its version stamp matches the change counter.
    // While another station commits, or a crashed commit's journal waits to be rolled back, the
    // file may be short for a moment: SQLite puts that right itself, so it is not judged here.
    const quint32 pageSize = bigEndian(header, 16, 2) == 1 ? 65536 : bigEndian(header, 16, 2);
    const quint32 pages = bigEndian(header, 28, 4);
    const bool countValid = pages > 0 && bigEndian(header, 24, 4) == bigEndian(header, 92, 4);
    if (countValid && !QFileInfo::exists(path + QStringLiteral("-journal"))
        && info.size() < qint64(pageSize) * qint64(pages))
        return QStringLiteral("Datoteka %1 je okrnjena. %2").arg(path, restoreAdvice());
    return std::nullopt;
}

QString damageMessage(const QStringList& files, const QString& sqliteText)
{
    QStringList named;
    for (const QString& file : files)
        if (databaseFileProblem(file))
            named << file;
    if (named.isEmpty())
        named = files;
    return QStringLiteral("Datoteka baze %1 je poškodovana. %2\n(SQLite: %3)")
        .arg(named.join(QStringLiteral(", ")), restoreAdvice(), sqliteText);
}

} // namespace gk::engine
