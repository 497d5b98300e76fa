#pragma once

#include "engine/Cursor.h"

#include <QList>
#include <QString>

namespace gk::app {

// One column of a search list.
struct SearchColumn {
    enum Kind {
        Plain,
        Price,      // thousands separators and two decimals, zero included
        HasPicture, // a check box, ticked when the field is not empty
    };
    QString field;
    QString header;
    Kind kind = Plain;
};

// An order the list's user can switch to: by clicking the header, or by its key.
struct SearchOrder {
    QString header; // the column whose header sets it
    QString tag;
    QString statusText;
    int key = 0; // Qt::Key, 0 for none
};

// What a search dialog (`ISCI_KON`, `ISCI_PP`, `ISCI_AR`) searches and shows.
struct SearchSpec {
    QString name;     // the dialog's name
    QString gridName; // its list container
    QString table;
    QString codeField;
    int codeLength = 0; // characters of the code handed back
    QString initialTag;
    engine::Condition filter;
    QList<SearchColumn> columns;
    QList<SearchOrder> orders;
    QString addForm;     // the code-list form the add button opens
    bool clearTypeAhead = false;

    const SearchOrder* orderForHeader(const QString& header) const;
};

// Before any header is clicked, every dialog says it searches by name.
inline constexpr const char* InitialStatusText = "Iskanje po nazivu";

SearchSpec isciKonSpec();
SearchSpec isciPpSpec();
SearchSpec isciArSpec();

} // namespace gk::app
