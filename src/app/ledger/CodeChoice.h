#pragma once

#include "app/codelists/ChoiceList.h"

#include <functional>

namespace gk::engine {
class Workspace;
}

namespace gk::app {

// A box of the report filters over a small code list (cost centres, users, periods): a code
// may be typed or chosen. A right click switches the list between code-first columns in code
// order ("Iskanje po šifri") and name-first columns in name order ("Iskanje po nazivu");
// whichever it shows, the box hands over the code.
class CodeChoice : public ChoiceList {
    Q_OBJECT
public:
    struct Code {
        QString code;
        QString name;
    };
    // `rows`: the code list in code order, read each time the list is used.
    CodeChoice(std::function<QList<Code>()> rows, int width, QWidget* parent = nullptr);
    // The rows of a small code list of `ws` in its code order, read when the box is used.
    static std::function<QList<Code>()> rowsOf(engine::Workspace& ws, const QString& alias, const QString& table,
                                               const QString& code, const QString& name);

    // The chosen entry's code, or what was typed (upper case, at most `width` characters).
    QString code() const;
    bool byName() const { return m_byName; }
    void switchOrder();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<Entry> entries() const;
    void showOrder();

    std::function<QList<Code>()> m_rows;
    int m_width;
    bool m_byName = false;
};

} // namespace gk::app
