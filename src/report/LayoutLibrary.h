#pragma once

#include "report/CompiledLayout.h"
#include "report/Layout.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace gk::report {

// Layout files are "<name>.layout"; the program carries its own copies built in.
inline constexpr const char* LayoutSuffix = ".layout";
QString layoutFileName(const QString& name);
QString layoutFilter(); // for the file dialogs
QString builtInLayoutFolder();

// The first folder (in the given order) that holds the layout of `name`, letter case aside;
// the file's path, or empty when none does.
QString findLayout(const QStringList& folders, const QString& name);

// A layout file read and parsed; a file that cannot be read is an issue of line 0.
ParsedLayout readLayout(const QString& path);

// A layout read and bound to a source's fields and the variables, ready to run. Throws
// ReportError naming the file and the first fault's line.
std::shared_ptr<const CompiledLayout> loadLayout(const QString& path, const QList<engine::FieldDef>& fields,
                                                 const Variables& variables);
// The same for a layout's text that is not (yet) a file, as the designer holds it.
std::shared_ptr<const CompiledLayout> compileText(const QString& text, const QString& file,
                                                  const QList<engine::FieldDef>& fields, const Variables& variables);

} // namespace gk::report
