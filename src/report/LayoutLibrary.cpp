/*
 * Finds layout files in a list of folders and turns layout text into compiled layouts. A path from
 * findLayout can go to loadLayout, which reads, parses and compiles; compileText takes the last
 * two steps for text already in memory. Both throw the first issue of the stage that failed, so
 * compiling starts only after a parse without issues.
 */
#include "report/LayoutLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace gk::report {

QString layoutFileName(const QString& name)
{
    return name + QLatin1String(LayoutSuffix);
}

QString layoutFilter()
{
    return QStringLiteral("Poročila (*%1)").arg(QLatin1String(LayoutSuffix));
}

QString builtInLayoutFolder()
{
    return QStringLiteral(":/reports");
}

QString findLayout(const QStringList& folders, const QString& name)
{
    const QString file = layoutFileName(name);
    for (const QString& folder : folders) {
        // QDir takes an empty path as the current directory, which would then be searched by
        // accident.
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        // The exact name is tried before the listing, but folder order comes first: a match in
        // other letter case in an earlier folder wins over an exact one in a later folder.
        if (QFileInfo::exists(dir.filePath(file)))
            return QFileInfo(dir.filePath(file)).absoluteFilePath();
        // Layouts come from installations where file names did not keep their letter case.
        const QStringList matches = dir.entryList({file}, QDir::Files);
        if (!matches.isEmpty())
            return QFileInfo(dir.filePath(matches.first())).absoluteFilePath();
    }
    return {};
}

ParsedLayout readLayout(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ParsedLayout failed;
        // The issue makes ok() false, so loadLayout reports an unreadable file the same way as a
        // faulty layout.
        failed.issues << LayoutIssue{0, QStringLiteral("datoteke ni mogoče prebrati (%1)").arg(file.errorString())};
        return failed;
    }
    return parseLayout(QString::fromUtf8(file.readAll()));
}

std::shared_ptr<const CompiledLayout> compileText(const QString& text, const QString& file,
                                                  const QList<engine::FieldDef>& fields, const Variables& variables)
{
    const ParsedLayout parsed = parseLayout(text);
    if (!parsed.ok())
        throw ReportError(file, parsed.issues.first());
    const CompileResult compiled = compileLayout(parsed.layout, file, fields, variables);
    if (!compiled.layout)
        throw ReportError(file, compiled.issues.first());
    return compiled.layout;
}

std::shared_ptr<const CompiledLayout> loadLayout(const QString& path, const QList<engine::FieldDef>& fields,
                                                 const Variables& variables)
{
    const ParsedLayout parsed = readLayout(path);
    if (!parsed.ok())
        throw ReportError(path, parsed.issues.first());
    const CompileResult compiled = compileLayout(parsed.layout, path, fields, variables);
    if (!compiled.layout)
        throw ReportError(path, compiled.issues.first());
    return compiled.layout;
}

} // namespace gk::report
