/*
 * Answers two questions about journal lines that are still being edited: whether the documents
 * they touch balance, and which open item belongs to a line. Both work through documentView, a
 * second cursor that sees the unsaved rows but is filtered to one document, so the caller's cursor
 * is not moved or refiltered. Nothing is written here.
 */
#include "domain/posting/PendingDocuments.h"

#include "domain/posting/Document.h"
#include "domain/posting/LineRules.h"
#include "engine/Value.h"
#include "engine/Workspace.h"

#include <QSet>
#include <algorithm>

namespace gk::domain {

namespace {

const QString SifNal = QStringLiteral("sif_nal");

// A cursor of its own on the same table, seeing the same buffer, restricted to one document.
std::unique_ptr<engine::Cursor> documentView(engine::Cursor& source, const QString& document)
{
    auto view = std::make_unique<engine::Cursor>(source.workspace(), source.alias(), source.table());
    view->restore(*source.snapshot());
    view->setFilter(documentCondition(document));
    return view;
}

// The fields an open item copies from its line and nothing but the line's deletion changes.
const QStringList& linkFields()
{
    static const QStringList fields{QStringLiteral("sif_nal"), QStringLiteral("datum_nal"), QStringLiteral("sif_kon"),
                                    QStringLiteral("sif_protikon"), QStringLiteral("debet"),
                                    QStringLiteral("kredit"), QStringLiteral("tekst")};
    return fields;
}

// Compares the link fields as text. Cursor a may stand on either table, so its fields are read by
// name, while line is a value list in the field order of lines.
bool sameLine(const engine::Cursor& a, const QList<engine::Value>& line, const engine::Cursor& lines)
{
    for (const QString& f : linkFields())
        if (a.value(f).toText() != line[lines.def().fieldIndex(f)].toText())
            return false;
    return true;
}

} // namespace

std::optional<Refusal> checkPendingDocuments(engine::Cursor& lines, const QString& shown)
{
    const int field = lines.def().fieldIndex(SifNal);
    QSet<QString> documents;
    const auto buffer = lines.snapshot();
    for (const auto& [recno, row] : buffer->pending) {
        // A row moved from document 7 to document 8 puts both numbers in the set, because both
        // totals change.
        documents.insert(row.current[field].toText().trimmed());
        if (!row.isNew()) // a changed number unbalances the document it left
            documents.insert(row.original[field].toText().trimmed());
    }
    QStringList ordered(documents.cbegin(), documents.cend());
    std::sort(ordered.begin(), ordered.end(), [](const QString& a, const QString& b) {
        return engine::fitText(a, 10).toUtf8() < engine::fitText(b, 10).toUtf8();
    });
    const QString current = shown.trimmed();
    // Removing the shown number before putting it in front means it is checked once, and also when
    // no pending row belongs to it.
    ordered.removeAll(current);
    ordered.prepend(current);
    for (const QString& document : ordered) {
        const auto view = documentView(lines, document);
        auto refusal = checkDocumentBalance(view->sum(QStringLiteral("debet")), view->sum(QStringLiteral("kredit")));
        if (!refusal)
            continue;
        if (document != current)
            refusal->text += QStringLiteral(" (nalog %1)").arg(document);
        refusal->field = SifNal;
        return refusal;
    }
    return std::nullopt;
}

std::optional<std::int64_t> openItemOfLine(engine::Cursor& lines, engine::Cursor& openItems)
{
    if (!lines.hasRow())
        return std::nullopt;
    const QList<engine::Value> line = lines.values();
    const std::int64_t target = lines.recno();
    const QString document = lines.text(SifNal);
    // Record-number order: stored rows as entered, then the buffer's new rows as appended.
    const auto equalLines = documentView(lines, document);
    equalLines->setOrder(QString());
    // rank counts the equal lines that stand before the current one; the walk stops at the current
    // record, so the line does not count itself. With two equal lines ahead of it, rank ends at 2.
    int rank = 0;
    for (bool more = equalLines->first(); more && equalLines->recno() != target; more = equalLines->next())
        if (sameLine(*equalLines, line, lines))
            ++rank;
    const auto items = documentView(openItems, document);
    items->setOrder(QString());
    // The && lowers rank only on an equal item. Starting from 2, the first two equal items bring
    // it to 1 and 0, and the third is returned. If there are too few equal items, the result is
    // none.
    for (bool more = items->first(); more; more = items->next())
        if (sameLine(*items, line, lines) && rank-- == 0)
            return items->recno();
    return std::nullopt;
}

} // namespace gk::domain
