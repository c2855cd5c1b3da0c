#pragma once

#include "RecordStore.h"

#include <QByteArray>
#include <QStringList>

#include <deque>
#include <memory>

class ServerStore;

// Rows added to a server table in batches through COPY … FROM STDIN: one trip for thousands of
// rows instead of one each. Their IDs are taken from the table's sequence ahead, so each row's ID
// is known when it is added; a writer whose first column is the ID (a copy of a collection) keeps
// the IDs it is given and moves the sequence past them at the end. A row whose unique value may be stored
// goes alone, after the batch before it, through an insert that looks first. A batch the server refuses ends
// the writer: Finish says so and the transaction it is in must be rolled back.
class ServerRowWriter : public RowWriter {
public:
    ServerRowWriter(ServerStore& store, const QString& table, const QStringList& columns, int unique);

    Outcome Add(const QString* values, bool surelyNew) override;
    qint64 LastId() const override { return m_lastId; }
    bool Finish() override;

private:
    bool Send();
    bool TakeIds();

    ServerStore& m_store;
    std::unique_ptr<RowWriter> m_oneByOne;
    QByteArray m_copy;
    QByteArray m_takeIds;
    int m_columns;
    bool m_idsGiven;
    QByteArray m_sequencePast;
    QByteArray m_batch;
    int m_rows = 0;
    std::deque<qint64> m_ids;
    qint64 m_lastId = 0;
    bool m_failed = false;
};
