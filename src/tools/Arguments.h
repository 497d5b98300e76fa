#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace gk::tools {

// A refusal of the tool: the message printed, the run ending with a non-zero code.
struct Refused {
    QString text;
    int code = 1;
};

// The command line: the installation folder, the subcommand, its words and its options
// ("--name value", "--flag"). Which options take a value is the parser's to know.
struct Arguments {
    QString folder;
    QString command;
    QStringList words;
    QHash<QString, QString> options;

    bool has(const QString& option) const { return options.contains(option); }
    QString value(const QString& option, const QString& fallback = {}) const
    {
        return options.value(option, fallback);
    }
    // The option's value; Refused (code 2) when it is missing.
    QString required(const QString& option) const;
};

// Throws Refused (code 2) for an unknown option or one without its value.
Arguments parseArguments(const QStringList& argv);

QString usageText();

} // namespace gk::tools
