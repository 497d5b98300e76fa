/*
 * Parses report layout text into a Layout and a list of issues. Reader tokenizes each line and
 * hands it to statement, which picks the handler by the innermost entry of m_open, the stack of
 * open blocks. The handlers write straight into m_out, and a fault, thrown as IssueError, ends
 * only its own line. What was stored before a fault stays in the result, so the layout is to be
 * used only when ok() holds. A block's entry must be on the stack before its next line is read,
 * since it decides how that line is understood.
 */
#include "report/Layout.h"
#include "report/Lexer.h"

#include <QStringList>

// A layout is read line by line. Blocks (header, footer, summary, columns, group and the
// bands inside a group) open with their keyword and close with `end`; each other line is one
// statement. A faulty line becomes an issue and reading goes on, so the designer can list
// every fault at once.

namespace gk::report {

int Layout::lines() const
{
    // Zero means no `size` was given. The default is worked out here and not while parsing, so
    // `orientation` may stand before or after `size`.
    if (pageLines > 0)
        return pageLines;
    return orientation == Orientation::Portrait ? PortraitLines : LandscapeLines;
}

int Layout::width() const
{
    if (pageColumns > 0)
        return pageColumns;
    return orientation == Orientation::Portrait ? PortraitColumns : LandscapeColumns;
}

namespace {

enum class BlockKind { Band, Columns, Group };

struct OpenBlock {
    BlockKind kind;
    int line;
    // Points into the layout being built, or at m_discarded. A pointer into a group's band stays
    // good because groups are appended only at top level, when no block is open and the list
    // cannot move under it.
    Band* band = nullptr; // Band
    int group = -1;       // Group, and a band inside a group
    bool discard = false; // a block declared twice: read on to its end, keep nothing
};

// Holds the state of one pass over one text. read() does not clear it, so each text needs a new
// Reader, as parseLayout makes one.
class Reader {
public:
    ParsedLayout read(const QString& text)
    {
        const QStringList lines = text.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            const int number = i + 1;
            try {
                QList<Token> tokens = tokenize(lines[i], number);
                // A lone token is the end mark, so the line holds no statement.
                if (tokens.size() == 1)
                    continue;
                TokenStream ts(std::move(tokens), number);
                statement(ts);
                // Checked after the statement has taken effect: `end x` still closes its block and
                // `title "A" x` still sets the title, but both give an issue.
                if (!ts.atEnd())
                    ts.fail(QStringLiteral("odvečno »%1« na koncu vrstice").arg(ts.peek().text));
            } catch (const IssueError& e) {
                m_out.issues << e.issue();
            }
        }
        for (const OpenBlock& b : m_open)
            m_out.issues << LayoutIssue{b.line, QStringLiteral("blok ni zaključen z »end«")};
        return m_out;
    }

private:
    Layout& layout() { return m_out.layout; }

    void statement(TokenStream& ts)
    {
        const Token head = ts.peek();
        if (head.kind != Token::Word)
            ts.fail(QStringLiteral("vrstica se mora začeti z ukazom"));
        ts.take();
        // Handled before the block kinds, as `end` names no block and closes the innermost one.
        // With a group's header open, the first `end` closes the header and the second the group.
        if (head.isWord("end")) {
            if (m_open.isEmpty())
                ts.fail(QStringLiteral("»end« brez začetka bloka"));
            m_open.removeLast();
            return;
        }
        if (m_open.isEmpty())
            return topLevel(head, ts);
        switch (m_open.last().kind) {
        case BlockKind::Band:
            return bandLine(head, ts, *m_open.last().band);
        case BlockKind::Columns:
            if (!head.isWord("column"))
                ts.fail(QStringLiteral("med stolpci je dovoljen le »column« ali »end«"));
            return column(ts, m_open.last().discard);
        case BlockKind::Group:
            return groupBand(head, ts);
        }
    }

    // Opens a band for the lines that follow. The band is marked as declared even if no line
    // comes, so a second declaration is a fault also after an empty first one.
    void openBand(TokenStream& ts, Band& band, const QString& what, int group = -1)
    {
        if (band.declared) {
            // Its lines still belong to it: read them into a band that is thrown away, so
            // its `end` does not close the block around it.
            m_discarded = Band{};
            // Must come before fail(), which throws and would leave the block off the stack. One
            // m_discarded is enough, because a band cannot contain another band.
            m_open << OpenBlock{BlockKind::Band, ts.line(), &m_discarded, group, true};
            ts.fail(QStringLiteral("%1 je že določena v vrstici %2").arg(what).arg(band.line));
        }
        band.declared = true;
        band.line = ts.line();
        m_open << OpenBlock{BlockKind::Band, ts.line(), &band, group};
    }

    void topLevel(const Token& head, TokenStream& ts)
    {
        if (head.isWord("report")) {
            const Token t = ts.take();
            if (t.kind != Token::Word && t.kind != Token::Text)
                ts.fail(QStringLiteral("pričakovano je ime poročila"));
            layout().name = t.text;
        } else if (head.isWord("title")) {
            layout().title = ts.expect(Token::Text, QStringLiteral("besedilo v narekovajih"));
        } else if (head.isWord("orientation")) {
            if (ts.takeWord("portrait"))
                layout().orientation = Orientation::Portrait;
            else if (ts.takeWord("landscape"))
                layout().orientation = Orientation::Landscape;
            else
                ts.fail(QStringLiteral("usmerjenost je »portrait« ali »landscape«"));
        } else if (head.isWord("size")) {
            const int lines = ts.expectInteger(QStringLiteral("vrstic na stran"));
            const int columns = ts.expectInteger(QStringLiteral("znakov v vrstici"));
            // Both numbers are read and checked before either is stored, so a rejected size leaves
            // the earlier one in force.
            if (lines < 5 || lines > 300 || columns < 20 || columns > 400)
                ts.fail(QStringLiteral("velikost strani mora biti od 5 do 300 vrstic in od 20 do 400 znakov"));
            layout().pageLines = lines;
            layout().pageColumns = columns;
        } else if (head.isWord("carry")) {
            layout().carryLabel = ts.expect(Token::Text, QStringLiteral("besedilo v narekovajih"));
            // An empty label stands for no carried totals in Layout, so it cannot also be a valid
            // `carry`.
            if (layout().carryLabel.isEmpty())
                ts.fail(QStringLiteral("besedilo prenosa ne sme biti prazno"));
        } else if (head.isWord("header")) {
            openBand(ts, layout().pageHeader, QStringLiteral("Glava strani"));
        } else if (head.isWord("footer")) {
            openBand(ts, layout().pageFooter, QStringLiteral("Noga strani"));
        } else if (head.isWord("summary")) {
            openBand(ts, layout().summary, QStringLiteral("Skupna vsota"));
        } else if (head.isWord("columns")) {
            // Lines count from 1, so 0 means no columns block yet. A second block is still opened,
            // so its `column` lines are checked and its `end` finds its match; the discard flag
            // keeps them out of the layout.
            if (m_columnsLine > 0) {
                m_open << OpenBlock{BlockKind::Columns, ts.line(), nullptr, -1, true};
                ts.fail(QStringLiteral("stolpci so že določeni v vrstici %1").arg(m_columnsLine));
            }
            m_columnsLine = ts.line();
            m_open << OpenBlock{BlockKind::Columns, ts.line()};
        } else if (head.isWord("group")) {
            Group g;
            g.line = ts.line();
            g.newPage = ts.takeWord("newpage");
            if (!ts.takeSymbol(":"))
                ts.fail(QStringLiteral("pričakovano je »:« in ključ skupine"));
            g.key = parseExpression(ts);
            layout().groups << g;
            // Keeps the index of the group just appended, 0 for the first, so groupBand can look
            // the group up in the list again.
            m_open << OpenBlock{BlockKind::Group, ts.line(), nullptr, static_cast<int>(layout().groups.size()) - 1};
        } else {
            ts.fail(QStringLiteral("neznan ukaz »%1«").arg(head.text));
        }
    }

    void groupBand(const Token& head, TokenStream& ts)
    {
        const int index = m_open.last().group;
        Group& g = layout().groups[index];
        Band* band = nullptr;
        if (head.isWord("header"))
            band = &g.header;
        else if (head.isWord("footer"))
            band = &g.footer;
        else
            ts.fail(QStringLiteral("v skupini sta dovoljena le »header« in »footer«"));
        FormFilter forms = FormFilter::Both;
        if (ts.takeWord("detailed"))
            forms = FormFilter::DetailedOnly;
        else if (ts.takeWord("summary"))
            forms = FormFilter::SummaryOnly;
        // Throws for a repeated band, so the form filter is set only afterwards: a second `header
        // summary` does not change the filter of the first header.
        openBand(ts, *band, head.isWord("header") ? QStringLiteral("Glava skupine") : QStringLiteral("Noga skupine"),
                 index);
        band->forms = forms;
    }

    // Builds the line in a local and appends it at the end, so a line that fails in here adds
    // nothing to the band.
    void bandLine(const Token& head, TokenStream& ts, Band& band)
    {
        BandLine l;
        l.line = ts.line();
        if (head.isWord("line")) {
            l.kind = BandLine::Cells;
            l.bold = ts.takeWord("bold");
            do {
                // With no place for a sum flag, `sum` is an unknown attribute in a band line; only
                // columns can be summed. At least one cell is needed, and each `|` demands
                // another.
                l.cells << cell(ts, nullptr);
            } while (ts.takeSymbol("|"));
        } else if (head.isWord("blank")) {
            l.kind = BandLine::Blank;
        } else if (head.isWord("rule")) {
            l.kind = BandLine::Rule;
            // Without a text the rule is made of "-". An explicit empty text is refused, as there
            // would be nothing to repeat.
            l.rule = ts.peek().kind == Token::Text ? ts.take().text : QStringLiteral("-");
            if (l.rule.isEmpty())
                ts.fail(QStringLiteral("črta potrebuje vsaj en znak"));
        } else if (head.isWord("totals")) {
            l.kind = BandLine::Totals;
            l.bold = ts.takeWord("bold");
            if (ts.takeSymbol(":"))
                l.label = parseExpression(ts);
        } else {
            ts.fail(QStringLiteral("v pasu so dovoljeni »line«, »blank«, »rule«, »totals« in »end«, ne »%1«")
                        .arg(head.text));
        }
        band.lines << l;
    }

    void column(TokenStream& ts, bool discard)
    {
        Column c;
        c.line = ts.line();
        // Lower case makes names compare without regard to case: `Debet` after `debet` is a
        // duplicate.
        c.name = ts.expect(Token::Word, QStringLiteral("ime stolpca")).toLower();
        // Only kept columns are in the list, so a column of a discarded block is checked against
        // the first block and not against its neighbours.
        for (const Column& other : layout().columns)
            if (other.name == c.name)
                ts.fail(QStringLiteral("stolpec »%1« je že določen v vrstici %2").arg(c.name).arg(other.line));
        if (ts.peek().kind == Token::Text)
            c.heading = ts.take().text;
        c.cell = cell(ts, &c.sum, /*expressionOptional=*/true);
        // Without an expression the column shows the value of its own name: `column debet width
        // 14` reads `debet`, as if `: debet` had been written.
        if (!c.cell.expr) {
            auto name = std::make_shared<ExprNode>();
            name->kind = ExprNode::Name;
            name->line = c.line;
            name->name = c.name;
            c.cell.expr = name;
        }
        // A cell's width starts at -1, meaning as wide as needed. That will do in a band line, but
        // a column must state its width.
        if (c.cell.width <= 0)
            ts.fail(QStringLiteral("stolpec »%1« potrebuje širino (width)").arg(c.name));
        if (!discard)
            layout().columns << c;
    }

    // Attributes, then `:` and the expression. `sum` is accepted where `sum` is given.
    static Cell cell(TokenStream& ts, bool* sum, bool expressionOptional = false)
    {
        Cell c;
        c.line = ts.line();
        // Takes attributes in any order until a token that is not a word. A later one replaces an
        // earlier one of the same sort: `left right` aligns right, and `amount number 3` is a
        // Number with 3 decimals.
        for (;;) {
            const Token t = ts.peek();
            if (t.kind != Token::Word)
                break;
            ts.take();
            if (t.isWord("width")) {
                c.width = ts.expectInteger(QStringLiteral("širina"));
                if (c.width < 1)
                    ts.fail(QStringLiteral("širina mora biti vsaj 1"));
            } else if (t.isWord("at")) {
                c.at = ts.expectInteger(QStringLiteral("položaj"));
            } else if (t.isWord("left")) {
                c.align = Align::Left;
            } else if (t.isWord("right")) {
                c.align = Align::Right;
            } else if (t.isWord("center")) {
                c.align = Align::Center;
            } else if (t.isWord("amount")) {
                c.format.kind = CellFormat::Amount;
            } else if (t.isWord("number")) {
                c.format.kind = CellFormat::Number;
                c.format.decimals = ts.expectInteger(QStringLiteral("število decimalk"));
                if (c.format.decimals > engine::Decimal::MaxScale)
                    ts.fail(QStringLiteral("največ %1 decimalk").arg(engine::Decimal::MaxScale));
            } else if (t.isWord("date")) {
                c.format.kind = CellFormat::Date;
                // The pattern is optional; left empty, it makes formatDate use the default form.
                if (ts.peek().kind == Token::Text)
                    c.format.datePattern = ts.take().text;
            } else if (t.isWord("blankzero")) {
                c.format.blankZero = true;
            } else if (t.isWord("currency")) {
                c.format.currency = true;
            } else if (t.isWord("sum") && sum) {
                *sum = true;
            } else {
                ts.fail(QStringLiteral("neznana lastnost »%1«").arg(t.text));
            }
        }
        if (ts.takeSymbol(":")) {
            c.expr = parseExpression(ts);
        } else if (!expressionOptional) {
            // A band cell has no name to fall back on, so its expression is required. A column may
            // stop here, but then nothing else may stand on the line.
            ts.fail(QStringLiteral("pričakovano je »:« in izraz"));
        } else if (!ts.atEnd()) {
            ts.fail(QStringLiteral("nepričakovano »%1«").arg(ts.peek().text));
        }
        return c;
    }

    ParsedLayout m_out;
    QList<OpenBlock> m_open;
    Band m_discarded;
    int m_columnsLine = 0;
};

} // namespace

ParsedLayout parseLayout(const QString& text)
{
    return Reader().read(text);
}

} // namespace gk::report
