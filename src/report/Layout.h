#pragma once

#include "report/Expression.h"
#include "report/Format.h"
#include "report/ReportError.h"

#include <QList>
#include <QString>

namespace gk::report {

// A report layout as its file declares it, before it meets a row source. The text format is
// described in docs/report-layout-format.md; LayoutParser reads it, CompiledLayout binds it.

// One value placed on a line.
struct Cell {
    int line = 0;
    int at = -1;    // first character, 0-based; -1: right after the previous cell
    int width = -1; // -1: as wide as its text (left) or up to the report's edge (right, center)
    Align align = Align::Auto;
    CellFormat format;
    Expr expr;
};

struct BandLine {
    enum Kind { Cells, Blank, Rule, Totals };
    Kind kind = Cells;
    int line = 0;
    bool bold = false;
    QList<Cell> cells; // Cells
    QString rule;      // Rule: the text repeated across the report's width
    Expr label;        // Totals: the text before the sums; may be empty
};

// Which form of the report prints a group band.
enum class Form { Detailed, Summary };
enum class FormFilter { Both, DetailedOnly, SummaryOnly };

struct Band {
    int line = 0;
    bool declared = false;
    FormFilter forms = FormFilter::Both;
    QList<BandLine> lines;
};

// One column of the detail line, with its heading; a summed column feeds every total.
struct Column {
    int line = 0;
    QString name;
    QString heading;
    bool sum = false;
    Cell cell;
};

// Rows with the same key belong together; the source must deliver them in key order.
struct Group {
    int line = 0;
    Expr key;
    bool newPage = false;
    Band header;
    Band footer;
};

enum class Orientation { Portrait, Landscape };

struct Layout {
    QString name;
    QString title;
    Orientation orientation = Orientation::Portrait;
    int pageLines = 0;   // 0: the orientation's default
    int pageColumns = 0;
    QString carryLabel;  // empty: no carried totals at page breaks
    Band pageHeader;
    Band pageFooter;
    Band summary;
    QList<Column> columns;
    QList<Group> groups;

    // A4 at about 10 points in a monospaced font, with a 10 mm margin.
    static constexpr int PortraitLines = 64;
    static constexpr int PortraitColumns = 96;
    static constexpr int LandscapeLines = 44;
    static constexpr int LandscapeColumns = 136;

    int lines() const;
    int width() const;
};

struct ParsedLayout {
    Layout layout;
    QList<LayoutIssue> issues;
    bool ok() const { return issues.isEmpty(); }
};

// Reads a layout's text; every fault is an issue with its line, reading goes on after it.
ParsedLayout parseLayout(const QString& text);

} // namespace gk::report
