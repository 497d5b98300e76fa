#pragma once

#include "engine/Driver.h"
#include "engine/server/PgSession.h"
#include "engine/server/SqlTranslation.h"

#include <deque>
#include <string>
#include <vector>

namespace gk::engine::server {

class PgDriver;

// A statement prepared on the server. A read streams its rows one at a time (libpq's
// single-row mode), so a million-row report never holds its result whole; a read of a few
// rows comes as one result. When another statement needs the session meanwhile, the rows
// still to come are read into memory first.
class PgStatement final : public StatementDriver {
public:
    PgStatement(PgDriver& driver, const QString& sql);
    ~PgStatement() override;

    void reset() override;
    void bindInt(int index, std::int64_t v) override;
    void bindText(int index, std::string_view utf8, bool kept) override;
    void bindNull(int index) override;
    bool step() override;
    bool readOnly() const override { return m_readOnly; }
    int columnCount() const override;
    QString columnName(int column) const override;
    std::int64_t columnInt(int column) const override;
    std::string_view columnUtf8(int column) const override;
    bool columnIsNull(int column) const override;
    bool columnIsInteger(int column) const override;
    QString columnDeclaredType(int column) const override;
    QString sql() const override { return m_original; }

    // Reads the rest of a streaming result, so that the session is free for another statement.
    void drain();
    // Rows read into memory (by a drain or a write's RETURNING) that no step has taken yet.
    std::size_t bufferedRows() const { return m_buffered.size(); }

    // Reads sent together (PgDriver::readTogether): whether this one may go (a read of a few
    // rows, bound and not yet run; prepared by now), its sending in the pipeline, and its result.
    bool readyToGoTogether();
    bool sendTogether();
    void takeTogether(Result r);

private:
    enum class State { Ready, Streaming, Buffered, Failed, Done };
    void prepareOnServer(bool typed);
    void execute();
    std::vector<const char*> boundValues() const;
    void finishStream();
    bool takeBuffered();
    const pg_result* row() const { return m_current.get(); }

    PgDriver& m_driver;
    QString m_original;
    TranslatedSql m_t;
    std::string m_name;
    bool m_readOnly = true;
    bool m_fewRows = false; // a read of a few rows, taken as one result
    bool m_prepared = false;
    bool m_typed = false; // the server could not tell a parameter's type: given by the bindings
    std::vector<std::string> m_values;
    std::vector<char> m_null;
    std::vector<char> m_int;
    State m_state = State::Ready;
    Result m_current;             // the row the caller reads
    int m_currentRow = 0;         // its index in m_current (a write's RETURNING holds several)
    std::deque<Result> m_buffered; // rows read ahead
    Result m_described;           // for column names and types before the first row
};

} // namespace gk::engine::server
