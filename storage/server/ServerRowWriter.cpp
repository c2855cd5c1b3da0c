/*
 * Collects rows as COPY text in one buffer and sends them 5000 at a time. Add fills the buffer,
 * Send hands it to the store in two exchanges, and Finish sends what is left, so rows already
 * reported as added are stored only once a later Send succeeds. A failed batch sets m_failed,
 * after which further calls are refused.
 */
#include "ServerRowWriter.h"

#include "ServerStore.h"
#include "StorageNames.h"

#include <libpq-fe.h>

namespace {

constexpr int BatchRows = 5000;
constexpr int IdsTaken = 5000;

// A value in COPY's text format: the separators and the escape itself escaped.
void AppendField(QByteArray& batch, const QString& value)
{
    // Bytes can be compared one by one, as UTF-8 never uses these ASCII values inside a longer
    // character. The text \N becomes \\N and so stays text instead of COPY's null; an empty value
    // is stored as an empty string.
    const QByteArray text = value.toUtf8();
    for (const char c : text) {
        switch (c) {
        case '\\':
            batch += "\\\\";
            break;
        case '\t':
            batch += "\\t";
            break;
        case '\n':
            batch += "\\n";
            break;
        case '\r':
            batch += "\\r";
            break;
        default:
            batch += c;
        }
    }
}

} // namespace

// The qualified call skips virtual dispatch and gets the base class's row-by-row writer. Columns
// 名称,地址 make "copy 网址(ID,名称,地址) from stdin", and Add then supplies the ID.
ServerRowWriter::ServerRowWriter(ServerStore& store, const QString& table, const QStringList& columns,
                                 int unique)
    : m_store(store), m_oneByOne(store.RecordStore::Writer(table, columns, unique)),
      m_copy((QStringLiteral("copy ") + table + u'(' +
              (!columns.isEmpty() && columns[0] == Columns::Id ? QString() : QStringLiteral("ID,")) +
              columns.join(u',') + QStringLiteral(") from stdin"))
                 .toUtf8()),
      m_takeIds((QStringLiteral("select nextval(pg_get_serial_sequence('") + table +
                 QStringLiteral("', 'id')) from generate_series(1, %1)").arg(IdsTaken))
                    .toUtf8()),
      m_columns(int(columns.size())), m_idsGiven(!columns.isEmpty() && columns[0] == Columns::Id),
      m_sequencePast((QStringLiteral("select setval(pg_get_serial_sequence('") + table +
                      QStringLiteral("', 'id'), (select coalesce(max(ID), 0) + 1 from ") + table +
                      QStringLiteral("), false)"))
                         .toUtf8())
{
}

RowWriter::Outcome ServerRowWriter::Add(const QString* values, bool surelyNew)
{
    if (m_failed)
        return Refused;
    for (int i = 0; i < m_columns; ++i) {
        // A refusal here concerns this row only: m_failed stays unset and later rows can still be
        // added.
        if (values[i].contains(QChar(0)) && m_store.Refused({values[i]}))
            return Refused;
    }
    if (!surelyNew) {
        // It may be in the batch: the batch goes first, then the look.
        if (!Send())
            return Refused;
        const Outcome outcome = m_oneByOne->Add(values, false);
        if (outcome == Added)
            m_lastId = m_oneByOne->LastId();
        return outcome;
    }
    if (m_idsGiven) {
        m_lastId = values[0].toLongLong();
    } else {
        // Sequence values are not handed back, so IDs left in the queue at the end become gaps.
        if (m_ids.empty() && !TakeIds())
            return Refused;
        m_lastId = m_ids.front();
        m_ids.pop_front();
        m_batch += QByteArray::number(m_lastId);
    }
    for (int i = 0; i < m_columns; ++i) {
        // A taken ID is already in the line, so a tab goes before the first value too: ID 7 with a
        // and b gives 7, tab, a, tab, b.
        if (i > 0 || !m_idsGiven)
            m_batch += '\t';
        AppendField(m_batch, values[i]);
    }
    m_batch += '\n';
    // Refused on the 5000th row stands for the whole batch, including rows reported as added
    // before.
    if (++m_rows == BatchRows && !Send())
        return Refused;
    return Added;
}

// setval with false makes the next ID the value itself: a highest ID of 120 gives 121, an empty
// table 1.
bool ServerRowWriter::Finish()
{
    if (!Send() || m_failed)
        return false;
    // Rows added later take IDs after the ones given.
    if (m_idsGiven && !m_store.RunPlain(m_sequencePast))
        return m_failed = true, false;
    return true;
}

bool ServerRowWriter::TakeIds()
{
    if (!m_store.Usable())
        return m_failed = true, false;
    const ServerStore::Answer answer = m_store.RunPlain(m_takeIds);
    if (!answer)
        return m_failed = true, false;
    for (int row = 0; row < PQntuples(answer.get()); ++row)
        m_ids.push_back(QByteArray(PQgetvalue(answer.get(), row, 0)).toLongLong());
    return !m_ids.empty();
}

bool ServerRowWriter::Send()
{
    if (m_failed)
        return false;
    if (m_rows == 0)
        return true;
    // Exchange returns as soon as the server is ready for the copy's rows, which leaves the
    // connection free for the second exchange.
    const ServerStore::Answer started =
        m_store.Exchange([this](PGconn* connection) { return PQsendQuery(connection, m_copy.constData()); });
    if (PQresultStatus(started.get()) != PGRES_COPY_IN) {
        // Without an answer, Exchange has already recorded the reason.
        if (started)
            m_store.NoteAnswerFailure(started.get());
        return m_failed = true, false;
    }
    // The batch is queued whole (the connection does not block); the exchange writes it out
    // within its deadline and reads the copy's answer, which comes whatever was sent.
    const ServerStore::Answer answer = m_store.Exchange([this](PGconn* connection) {
        return PQputCopyData(connection, m_batch.constData(), int(m_batch.size())) == 1 &&
               PQputCopyEnd(connection, nullptr) == 1;
    });
    const bool ok = PQresultStatus(answer.get()) == PGRES_COMMAND_OK;
    if (!ok && answer)
        m_store.NoteAnswerFailure(answer.get());
    m_batch.clear();
    m_rows = 0;
    m_failed = !ok;
    return ok;
}
