#include "domain/vat/VatBook.h"

#include "engine/Connection.h"
#include "engine/Workspace.h"

namespace gk::domain {

const VatBookTable& vatBookTable(VatBook book)
{
    static const VatBookTable received{QStringLiteral("KNJIGAPR"), false, true, QStringLiteral("datum_pre")};
    static const VatBookTable issued{QStringLiteral("KNJIGAIR"), false, true, QStringLiteral("datum_dob")};
    static const VatBookTable receivedEu{QStringLiteral("KNJIGAPREU"), true, false, QStringLiteral("datum_pre")};
    static const VatBookTable issuedEu{QStringLiteral("KNJIGAIREU"), true, false, QStringLiteral("datum_dok")};
    static const VatBookTable import{QStringLiteral("KNJIGAUV"), true, true, QStringLiteral("datum_dob")};
    switch (book) {
    case VatBook::Received:
        return received;
    case VatBook::Issued:
        return issued;
    case VatBook::ReceivedEu:
        return receivedEu;
    case VatBook::IssuedEu:
        return issuedEu;
    case VatBook::Import:
        break;
    }
    return import;
}

QString vatBooksAlias()
{
    return QStringLiteral("KPI");
}

std::int64_t nextEntryNumber(engine::Workspace& ws, VatBook book)
{
    const VatBookTable& t = vatBookTable(book);
    engine::Connection& c = ws.connection();
    const QString where = t.primaryKey ? QString() : QStringLiteral(" WHERE \"_del\" = 0");
    engine::Statement st = c.prepare(QStringLiteral("SELECT \"zap_st\" FROM %1%2 ORDER BY \"zap_st\" DESC LIMIT 1")
                                         .arg(c.qualified(vatBooksAlias(), t.table), where));
    return (st.step() ? st.columnInt(0) : 0) + 1;
}

int markPrinted(engine::Workspace& ws, VatBook book, const engine::Condition& condition)
{
    const VatBookTable& t = vatBookTable(book);
    if (!t.printedFlag)
        return 0;
    engine::Connection& c = ws.connection();
    int marked = 0;
    ws.atomically([&] {
        ws.ensureWriting();
        QString sql = QStringLiteral("UPDATE %1 SET \"izpisan\" = 1 WHERE \"_del\" = 0 AND \"izpisan\" = 0")
                          .arg(c.qualified(vatBooksAlias(), t.table));
        if (!condition.isEmpty())
            sql += QStringLiteral(" AND (") + condition.sql + u')';
        engine::Statement st = c.prepare(sql);
        for (int i = 0; i < condition.params.size(); ++i)
            st.bindAny(i + 1, condition.params[i]);
        st.run();
        marked = c.changes();
        return true;
    });
    return marked;
}

} // namespace gk::domain
