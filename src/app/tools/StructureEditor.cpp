/*
 * Shows the structure of one database's tables and changes it through the engine's table tools.
 * Choosing a table reads its definition into m_def, from which the field list is filled and the
 * width entry preset. The buttons turn the entries into a call of addField or changeWidth, and
 * both go through attempt, which shows a failure or reads the table again after a success. m_table
 * and m_def belong together: an empty m_table means that no definition is loaded and that changes
 * are refused.
 */
#include "app/tools/StructureEditor.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/Prompter.h"
#include "app/shell/Setit.h"
#include "engine/TableTools.h"
#include "engine/Workspace.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace gk::app::tools {

StructureEditor::StructureEditor(const QString& databasePath, Prompter& prompter, QWidget* parent)
    : QWidget(parent), m_prompter(prompter),
      m_workspace(std::make_unique<engine::Workspace>(QStringLiteral("Spremeni strukturo"))),
      m_alias(QFileInfo(databasePath).completeBaseName().toUpper()), m_tables(new QListWidget(this)),
      m_fields(new QTableWidget(0, 2, this)), m_name(new QLineEdit(this)), m_type(new QComboBox(this)),
      m_width(new QSpinBox(this)), m_decimals(new QSpinBox(this)), m_newWidth(new QSpinBox(this))
{
    setObjectName(QStringLiteral("SPREMENI_STRUKTURO"));
    setWindowTitle(QStringLiteral("Spremeni strukturo – ") + QFileInfo(databasePath).fileName());
    m_workspace->attach(databasePath, m_alias);
    setit(*m_workspace);

    m_tables->setObjectName(QStringLiteral("tabele"));
    // Filled before the signal is connected, so the filling reads no table; the first definition
    // is read when an entry becomes current.
    m_tables->addItems(m_workspace->connection().tables(m_alias));
    connect(m_tables, &QListWidget::currentTextChanged, this, &StructureEditor::selectTable);

    m_fields->setObjectName(QStringLiteral("polja"));
    m_fields->setHorizontalHeaderLabels({QStringLiteral("Polje"), QStringLiteral("Tip")});
    m_fields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fields->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fields->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fields->verticalHeader()->hide();
    m_fields->horizontalHeader()->setStretchLastSection(true);
    connect(m_fields, &QTableWidget::currentCellChanged, this, &StructureEditor::fieldChosen);

    m_name->setObjectName(QStringLiteral("ime"));
    m_name->setMaxLength(30);
    m_type->setObjectName(QStringLiteral("tip"));
    // The type travels as item data, which addFromEntries casts back, so the labels and their
    // order can change freely.
    m_type->addItem(QStringLiteral("C – znakovno"), int(engine::FieldType::Char));
    m_type->addItem(QStringLiteral("N – številsko"), int(engine::FieldType::Numeric));
    m_type->addItem(QStringLiteral("D – datum"), int(engine::FieldType::Date));
    m_type->addItem(QStringLiteral("L – logično"), int(engine::FieldType::Logical));
    m_type->addItem(QStringLiteral("M – memo"), int(engine::FieldType::Memo));
    m_width->setObjectName(QStringLiteral("sirina"));
    m_width->setRange(1, 65535);
    m_width->setValue(10);
    m_decimals->setObjectName(QStringLiteral("decimalke"));
    m_decimals->setRange(0, 9);
    m_newWidth->setObjectName(QStringLiteral("novaSirina"));
    m_newWidth->setRange(1, 65535);
    auto* add = new QPushButton(QStringLiteral("Dodaj polje"), this);
    add->setObjectName(QStringLiteral("dodaj"));
    connect(add, &QPushButton::clicked, this, &StructureEditor::addFromEntries);
    auto* change = new QPushButton(QStringLiteral("Spremeni širino"), this);
    change->setObjectName(QStringLiteral("spremeni"));
    connect(change, &QPushButton::clicked, this, &StructureEditor::changeFromEntries);

    auto* newField = new QGroupBox(QStringLiteral("Novo polje"), this);
    auto* newForm = new QFormLayout(newField);
    newForm->addRow(QStringLiteral("Ime"), m_name);
    newForm->addRow(QStringLiteral("Tip"), m_type);
    newForm->addRow(QStringLiteral("Širina"), m_width);
    newForm->addRow(QStringLiteral("Decimalke"), m_decimals);
    newForm->addRow(add);
    auto* width = new QGroupBox(QStringLiteral("Širina izbranega znakovnega polja"), this);
    auto* widthForm = new QFormLayout(width);
    widthForm->addRow(QStringLiteral("Nova širina"), m_newWidth);
    widthForm->addRow(change);

    auto* side = new QVBoxLayout;
    side->addWidget(newField);
    side->addWidget(width);
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_tables, 1);
    layout->addWidget(m_fields, 2);
    layout->addLayout(side);
    resize(760, 420);
}

// Defined here, where Workspace is a complete type, because the unique_ptr has to delete it and
// the header only declares it.
StructureEditor::~StructureEditor() = default;

void StructureEditor::selectTable(QString table) // a copy: it may be m_table itself
{
    // Both are blanked before the read, so a failed one leaves an empty field list and no table to
    // change, not the previous table's fields under a new choice.
    m_table.clear();
    m_def = {};
    if (!table.isEmpty())
        runGuarded(m_prompter, m_workspace.get(), [&] {
            m_def = m_workspace->connection().tableDef(m_alias, table);
            // Set after the definition has arrived, so a name here vouches for m_def.
            m_table = m_def.name;
        });
    showFields();
}

// Row n shows m_def.fields[n]. fieldChosen and changeFromEntries use the row as an index into that
// list, so sorting or filtering the rows would make them hit the wrong field.
void StructureEditor::showFields()
{
    m_fields->setRowCount(0);
    for (const engine::FieldDef& f : std::as_const(m_def.fields)) {
        const int row = m_fields->rowCount();
        m_fields->insertRow(row);
        m_fields->setItem(row, 0, new QTableWidgetItem(f.name));
        m_fields->setItem(row, 1, new QTableWidgetItem(f.notation()));
    }
}

// Choosing a text field 30 wide puts 30 into the width entry; other types leave the last number
// there. The row is -1 while nothing is chosen, as when the list is emptied.
void StructureEditor::fieldChosen()
{
    const int row = m_fields->currentRow();
    if (row >= 0 && row < m_def.fields.size() && m_def.fields[row].type == engine::FieldType::Char)
        m_newWidth->setValue(m_def.fields[row].width);
}

// True means that the change itself went through; a failure in the reading that follows is shown
// by selectTable but not returned.
bool StructureEditor::attempt(const std::function<void()>& change)
{
    // A LockError names the windows that hold the table; the rest say what was refused.
    if (m_table.isEmpty() || !runGuarded(m_prompter, m_workspace.get(), change))
        return false;
    selectTable(m_table);
    return true;
}

// The blank name is caught here and not in addFromEntries, so callers from outside get the same
// message.
bool StructureEditor::addField(const engine::FieldDef& field)
{
    if (field.name.trimmed().isEmpty()) {
        m_prompter.message(QStringLiteral("Napaka"), QStringLiteral("Ime polja je obvezen podatek"), Icon::Stop);
        m_name->setFocus();
        return false;
    }
    return attempt([&] { engine::tabletools::addField(*m_workspace, m_alias, m_table, field); });
}

// The field name may refer into m_def, as it does from changeFromEntries. It must not be used
// after attempt, whose reload replaces m_def; the lambda runs before that.
bool StructureEditor::changeWidth(const QString& field, int width)
{
    return attempt([&] { engine::tabletools::changeWidth(*m_workspace, m_alias, m_table, field, width); });
}

void StructureEditor::addFromEntries()
{
    const auto type = static_cast<engine::FieldType>(m_type->currentData().toInt());
    // Width and decimals start at 0 and are taken from the entries only where the type has them.
    // With 10 and 2 entered, a numeric field gets 10 and 2, a text field 10 and 0, a date 0 and 0.
    engine::FieldDef field{m_name->text().trimmed(), type, 0, 0};
    if (type == engine::FieldType::Char || type == engine::FieldType::Numeric)
        field.width = m_width->value();
    if (type == engine::FieldType::Numeric)
        field.scale = m_decimals->value();
    // After a failure the name stays in place to be corrected.
    if (addField(field))
        m_name->clear();
}

void StructureEditor::changeFromEntries()
{
    const int row = m_fields->currentRow();
    if (row < 0 || row >= m_def.fields.size())
        return;
    changeWidth(m_def.fields[row].name, m_newWidth->value());
}

} // namespace gk::app::tools
