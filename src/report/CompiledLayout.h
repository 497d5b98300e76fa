#pragma once

#include "report/Expression.h"
#include "report/Layout.h"

#include <QList>
#include <QString>
#include <memory>

namespace gk::report {

// A layout bound to the fields of one row source and to the report's variables: every name
// resolved, every kind and position checked, so a run cannot meet a fault of the layout's
// structure halfway through.

struct CompiledCell {
    int line = 0;
    int at = -1;
    int width = -1;
    Align align = Align::Auto;
    CellFormat format;
    BoundExpr expr;
};

struct CompiledLine {
    BandLine::Kind kind = BandLine::Cells;
    int line = 0;
    bool bold = false;
    QList<CompiledCell> cells;
    QString rule;
    BoundExpr label;
};

struct CompiledBand {
    FormFilter forms = FormFilter::Both;
    QList<CompiledLine> lines;
    bool printsIn(Form form) const
    {
        return forms == FormFilter::Both || (forms == FormFilter::DetailedOnly) == (form == Form::Detailed);
    }
};

struct CompiledColumn {
    QString name;
    QString heading;
    int sumSlot = -1; // index into Totals::sums, -1 when not summed
    CompiledCell cell;
};

struct CompiledGroup {
    BoundExpr key;
    bool newPage = false;
    CompiledBand header;
    CompiledBand footer;
};

struct PageLine {
    QString text;
    bool bold = false;
    bool operator==(const PageLine&) const = default;
};

class CompiledLayout {
public:
    QString file;
    QString name;
    QString title;
    Orientation orientation = Orientation::Portrait;
    int pageLines = 0;
    int pageColumns = 0;
    int reportWidth = 0; // the columns' width, or the page's when there are none
    QString carryLabel;
    QList<engine::FieldDef> fields;
    Variables variables;

    CompiledBand pageHeader;
    CompiledBand pageFooter;
    CompiledBand summary;
    QList<CompiledColumn> columns;
    QList<CompiledGroup> groups;
    int sumCount = 0;

    bool hasHeadings() const;
    // The summary form carries the sums of the groups closed so far; without groups it has
    // no lines to carry.
    bool carries(Form form) const
    {
        return !carryLabel.isEmpty() && (form == Form::Detailed || !groups.isEmpty());
    }
    int headerLines(int page, Form form) const;
    int footerLines(Form form) const;
    int bodyLines(int page, Form form) const { return pageLines - headerLines(page, form) - footerLines(form); }

    // The text of one band line; throws IssueError from its expressions.
    PageLine render(const CompiledLine& line, const Scope& scope) const;
    // The totals line with `label` before the sums in `totals`.
    PageLine totalsLine(const QString& label, const Totals& totals, bool bold) const;
    // The values of a row's summed columns.
    QList<engine::Decimal> columnSums(const Scope& scope) const;
    // The keys of a row's groups, outermost first.
    QList<engine::Value> groupKeys(const Scope& scope) const;
    // The outermost group whose key differs between two rows' keys; the group count when none.
    int changedGroup(const QList<engine::Value>& keys, const QList<engine::Value>& previous) const;
    // The detail line of a row; `scope.totals` are the running totals that include it.
    PageLine detail(const Scope& scope) const;
    QList<PageLine> headings() const;
    QList<engine::Value> blankRow() const;

private:
    void place(QString& buffer, const CompiledCell& cell, const engine::Value& value, int* cursor) const;
    int labelWidth() const;
};

struct CompileResult {
    std::shared_ptr<const CompiledLayout> layout; // null when there are issues
    QList<LayoutIssue> issues;
};

CompileResult compileLayout(const Layout& layout, const QString& file, const QList<engine::FieldDef>& fields,
                            const Variables& variables);

} // namespace gk::report
