#pragma once

#include "engine/Field.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QListWidget;
class QSpinBox;
class QLineEdit;
class QTableWidget;

namespace gk::engine {
class Workspace;
}

namespace gk::app {
class Prompter;
}

namespace gk::app::tools {

// "Spremeni strukturo": the tables of one database file, the fields of the chosen one, and
// the two changes the engine's table tools make to a structure: a new field, and a text
// field widened or narrowed. Each change takes the table exclusively for its duration, so
// it runs only while no window or workstation has the table open.
class StructureEditor : public QWidget {
    Q_OBJECT
public:
    StructureEditor(const QString& databasePath, Prompter& prompter, QWidget* parent = nullptr);
    ~StructureEditor() override;

    QString alias() const { return m_alias; }
    QString table() const { return m_table; }
    void selectTable(QString table);
    // Both show what went wrong through the prompter and return false.
    bool addField(const engine::FieldDef& field);
    bool changeWidth(const QString& field, int width);

private:
    void showFields();
    void addFromEntries();
    void changeFromEntries();
    void fieldChosen();
    bool attempt(const std::function<void()>& change);

    Prompter& m_prompter;
    std::unique_ptr<engine::Workspace> m_workspace;
    QString m_alias;
    QString m_table;
    engine::TableDef m_def;
    QListWidget* m_tables;
    QTableWidget* m_fields;
    QLineEdit* m_name;
    QComboBox* m_type;
    QSpinBox* m_width;
    QSpinBox* m_decimals;
    QSpinBox* m_newWidth;
};

} // namespace gk::app::tools
