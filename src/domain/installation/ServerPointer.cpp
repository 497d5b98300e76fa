/*
 * Reads and writes the small INI file that tells whether an installation lives on a database
 * server. A missing file is a normal answer, while a file that exists but cannot be used raises an
 * error naming its path. Reader and writer share the path function, the group and the four keys,
 * so a change to one must be made in the other.
 */
#include "domain/installation/ServerPointer.h"

#include "engine/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace gk::domain {

namespace {

const QString Group = QStringLiteral("streznik");

} // namespace

QString serverPointerPath(const QString& startFolder)
{
    return QDir(startFolder).filePath(QString::fromLatin1(ServerPointerName));
}

std::optional<engine::ServerAddress> serverOfInstallation(const QString& startFolder)
{
    const QString path = serverPointerPath(startFolder);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        throw engine::EngineError(QStringLiteral("Datoteke %1 ni mogoče prebrati.").arg(path));
    file.beginGroup(Group);
    engine::ServerAddress address;
    address.host = file.value(QStringLiteral("naslov")).toString().trimmed();
    address.database = file.value(QStringLiteral("baza")).toString().trimmed();
    address.user = file.value(QStringLiteral("uporabnik")).toString().trimmed();
    bool portOk = true;
    // A missing port key means 5432, but a key with an empty value does not: the empty text fails
    // the conversion and is refused below.
    const QString port = file.value(QStringLiteral("vrata"), QStringLiteral("5432")).toString().trimmed();
    address.port = port.toInt(&portOk);
    if (address.host.isEmpty() || address.database.isEmpty() || address.user.isEmpty())
        throw engine::EngineError(
            QStringLiteral("Datoteka %1 ne navaja strežnika, baze in uporabnika (naslov, baza, uporabnik).").arg(path));
    // The conversion flag catches text such as "abc", the range catches numbers such as 0 or
    // 70000. The message quotes the text as it was read, since the converted number would be 0 for
    // "abc".
    if (!portOk || address.port <= 0 || address.port > 65535)
        throw engine::EngineError(QStringLiteral("Vrata strežnika v datoteki %1 niso veljavna: %2").arg(path, port));
    return address;
}

void writeServerPointer(const QString& startFolder, const engine::ServerAddress& address)
{
    QSettings file(serverPointerPath(startFolder), QSettings::IniFormat);
    file.beginGroup(Group);
    file.setValue(QStringLiteral("naslov"), address.host);
    file.setValue(QStringLiteral("vrata"), address.port);
    file.setValue(QStringLiteral("baza"), address.database);
    file.setValue(QStringLiteral("uporabnik"), address.user);
    file.endGroup();
    // Forces the write now, so that status() reports a failed one; otherwise it would happen
    // later, when nobody could be told.
    file.sync();
    if (file.status() != QSettings::NoError)
        throw engine::EngineError(
            QStringLiteral("Datoteke %1 ni mogoče zapisati.").arg(serverPointerPath(startFolder)));
}

} // namespace gk::domain
