/*
 * Drives import, export and merging of bookmarks, mostly through the real window with queued
 * answers in place of file, message and password dialogs, and otherwise by calling the transfer or
 * parsing code directly. A typical test seeds a collection, starts the window, queues what the
 * user would answer, chooses a menu entry, then compares files, messages, list and database rows
 * with what is expected. Answers must be queued before the entry is chosen, because the whole
 * transfer runs inside that call. Helper objects that watch SQL, replace the database reader or
 * press cancel act only while they live, so their scope decides what they cover.
 */
#include "BookmarkCollection.h"
#include "BookmarkHtmlFile.h"
#include "BookmarkListModel.h"
#include "BookmarkTextFile.h"
#include "BookmarkTransfer.h"
#include "Collection.h"
#include "DatabaseFile.h"
#include "PasswordVault.h"
#include "ProgramGlobals.h"
#include "ProgressPlace.h"
#include "ReadAheadSource.h"
#include "RecordTable.h"
#include "Requirement.h"
#include "StorageNames.h"
#include "WindowProbes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

#include <semaphore>

#include <sqlite3.h>

namespace {

// The result of opening is not looked at: a file that cannot be opened reads as an empty array, so
// comparing with non-empty expected bytes still fails for a missing file.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Opening with WriteOnly empties a file already there. The QFile closes on return, so the bytes
// are written out before the program under test opens the same path.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Gives one "name|address|category|remark" text per stored row, in the order of the IDs, so
// comparisons check the order of storing too. The ifnull is needed because in SQL joining anything
// with null gives null, which would lose the whole row. Account and password are not part of it.
QStringList Bookmarks(Collection& c)
{
    return c.Select(
        QStringLiteral("select 名称||'|'||地址||'|'||分类||'|'||ifnull(备注,'') from 网址 order by ID"));
}

// Counts the times the bookmark list is read from the window's database while it lives, on the
// window's connection or on one opened meanwhile to read the list.
class ListReads {
public:
    // Must be made after the window has opened its database, since it looks for that connection by
    // name, and must be gone before the database closes, since the destructor uses the same handle
    // again. In the tests it is declared after the Collection and so is destroyed first.
    ListReads()
    {
        QString newest;
        // The prefix is 14 characters long, and what follows is compared as a number:
        // "qavex-records-10" is newer than "qavex-records-9", which comparing as text would order
        // the other way round.
        for (const QString& name : QSqlDatabase::connectionNames()) {
            if (name.startsWith(QStringLiteral("qavex-records-")) &&
                name.mid(14).toInt() > newest.mid(14).toInt())
                newest = name;
        }
        // The false keeps Qt from opening the connection as a side effect of looking it up. The
        // handle comes as a QVariant holding a sqlite3*, so constData() points at that pointer and
        // has to be dereferenced once.
        const QVariant handle = QSqlDatabase::database(newest, false).driver()->handle();
        m_db = *static_cast<sqlite3* const*>(handle.constData());
        // Set before the hook is registered, because Opened hands this pointer to the connections
        // it traces. There is one such pointer for the class, so two watchers cannot live at the
        // same time.
        s_current = this;
        // The automatic extension below runs only for connections opened from then on; the
        // window's own connection is open already and needs its trace set here.
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &ListReads::Seen, this);
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&ListReads::Opened));
    }
    ~ListReads()
    {
        // The hook is cancelled first, so that no connection opened later is given a pointer to an
        // object that is going away; then the trace on the window's connection is taken off.
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&ListReads::Opened));
        sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
        s_current = nullptr;
    }
    // SQLite holds the address of this object while it lives, and a copy would take off the trace
    // and the hook a second time.
    ListReads(const ListReads&) = delete;
    ListReads& operator=(const ListReads&) = delete;

    int count = 0;

private:
    // Called by SQLite for a connection just being opened, with the signature of an extension's
    // entry point. Anything but SQLITE_OK here would make that opening fail.
    static int Opened(sqlite3* db, const char**, const void*)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &ListReads::Seen, s_current);
        return SQLITE_OK;
    }
    // For SQLITE_TRACE_STMT the third argument is the statement about to run. Reading the list is
    // recognised by a piece of its SQL text, so if the wording of that query changes, the count
    // stays 0 and the checks for 0 pass without proving anything; the check for exactly 1 in
    // newCategoriesReadNoList is what would notice.
    static int Seen(unsigned, void* self, void* statement, void*)
    {
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        if (self && sql.contains(QStringLiteral("select ID from 网址")))
            ++static_cast<ListReads*>(self)->count;
        return 0;
    }

    static inline ListReads* s_current = nullptr;
    sqlite3* m_db = nullptr;
};

// A reader of the Windows program's database that never ends, telling its process ID; in place
// while it lives.
class SlowReader {
public:
    // The earlier value of the variable is kept by the initialiser list, before the body replaces
    // it. The directory must exist, as the script and its process ID are both written there, and
    // its path stands between single quotes in the script, so it must not contain one.
    explicit SlowReader(const QString& directory)
        : m_pidFile(QDir(directory).filePath(QStringLiteral("reader.pid"))),
          m_configured(qgetenv("QAVEX_JET_READER"))
    {
        const QString reader = QDir(directory).filePath(QStringLiteral("slow-reader.sh"));
        // The shell writes its own process ID and then becomes sleep through exec, which keeps
        // that ID. Without exec, sleep would be a child with another ID, and ending the process
        // noted would leave it running.
        WriteBytes(reader, "#!/bin/sh\necho $$ > '" + m_pidFile.toUtf8() + "'\nexec sleep 60\n");
        QFile::setPermissions(reader, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("QAVEX_JET_READER", reader.toUtf8());
    }
    ~SlowReader()
    {
        // qgetenv gives an empty array both for a variable that is unset and for one set to
        // nothing, so an empty value is put back as unset.
        if (m_configured.isEmpty())
            qunsetenv("QAVEX_JET_READER");
        else
            qputenv("QAVEX_JET_READER", m_configured);
    }
    SlowReader(const SlowReader&) = delete;
    SlowReader& operator=(const SlowReader&) = delete;

    // It was started, and it is no longer running.
    bool Gone() const
    {
        QFile pid(m_pidFile);
        // Signal 0 delivers nothing and only asks whether the process exists. Without an ID file
        // the result is false, so a reader that never started does not count as gone; an empty
        // file gives 0, and kill(0, 0) asks about the test's own process group, which exists, so
        // that is false too. A child that has ended but was not waited for still exists to kill.
        return pid.open(QIODevice::ReadOnly) && ::kill(pid_t(pid.readAll().trimmed().toInt()), 0) == -1;
    }

private:
    QString m_pidFile;
    QByteArray m_configured;
};

// Chooses "取消" in every progress dialog once it shows some of the work done.
class CancelOnShow : public QObject {
public:
    // Installed on the application object, so it sees the events of every widget of the main
    // thread and needs no pointer to a dialog that does not exist yet.
    CancelOnShow() { qApp->installEventFilter(this); }
    ~CancelOnShow() override { qApp->removeEventFilter(this); }
    QStringList labels;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QProgressDialog*>(watched);
        // The label is noted when the dialog is first shown, which keeps a second Show of the same
        // text from connecting again and leaves labels with one entry per text.
        if (dialog && event->type() == QEvent::Show && !labels.contains(dialog->labelText())) {
            labels.append(dialog->labelText());
            // Cancelling waits for the bar to pass 0, so the transfer is stopped in the middle of
            // its work and not before it began. The dialog is the context object of the
            // connection, which therefore ends with it.
            QObject::connect(dialog->findChild<QProgressBar*>(), &QProgressBar::valueChanged, dialog,
                             [dialog](int value) {
                                 if (value > 0)
                                     dialog->cancel();
                             });
        }
        // False passes the event on, so the dialog still shows normally.
        return false;
    }
};

} // namespace

class TransferTest : public QObject {
    Q_OBJECT

private:
    // One directory serves all the tests of a run and is deleted with this object, while a
    // Collection is made anew in the test that needs it. Files stay behind from one test to the
    // next, so a test that checks for a missing file, such as gone.txt, needs a name no other test
    // writes.
    QTemporaryDir m_files;

private slots:
    void exportWritesTheExactBytes()
    {
        Collection c;
        c.Seed({QStringLiteral("分类")},
               {{QStringLiteral("名1"), QStringLiteral("http://a/"), QStringLiteral("分类"), {}, {}},
                {QStringLiteral("名2"), QStringLiteral("http://b/"), QStringLiteral("分类"),
                 QStringLiteral("备注"), QStringLiteral("secret")}});
        MainWindow& w = c.Start();
        // The answer has no suffix, yet the file is looked for as out.txt below: the export adds
        // the suffix of the text format to a name given without one.
        c.services.fileAnswers.enqueue(m_files.filePath(QStringLiteral("out")));
        Choose(w, QStringLiteral("导出数据"));
        QCOMPARE(c.services.fileFilters, QStringList{"文本文件(*.txt)|*.txt|网页书签文件(*.html)|*.html"});
        // The second bookmark was seeded with "secret" as its last field, and the exact comparison
        // proves that it does not reach the file. A bookmark without a remark keeps its third "|",
        // so a line has four fields either way.
        QCOMPARE(ReadBytes(m_files.filePath(QStringLiteral("out.txt"))),
                 QByteArray("名1|http://a/|分类|\r\n名2|http://b/|分类|备注\r\n"));
    }

    // The "|" text cannot hold a "|" in a field or a line break: written otherwise, and said, so
    // that the file reads back into the same fields.
    void exportWritesWhatTheFormatCannotHoldOtherwise()
    {
        const QString file = m_files.filePath(QStringLiteral("bars.txt"));
        {
            Collection from;
            from.Seed(
                {QStringLiteral("分|类")},
                {{QStringLiteral("名称|带竖线"),
                  QStringLiteral("http://a/"),
                  QStringLiteral("分|类"),
                  QStringLiteral("一行\r\n二行\n三行"),
                  {}},
                 {QStringLiteral("平常"), QStringLiteral("http://b/"), QStringLiteral("分|类"), {}, {}}});
            from.services.fileAnswers.enqueue(file);
            Choose(from.Start(), QStringLiteral("导出数据"));
            // The 4 counts fields, not characters: name, category and remark of the first bookmark
            // and the category of the second. The remark has two line breaks but counts once, and
            // its "\r\n" becomes one space, not two.
            QCOMPARE(from.services.messages.last().text,
                     QStringLiteral(
                         "已导出 2 个网址，4 个字段中的“|”写作“｜”、换行写作空格（这种格式无法保存它们）"));
        }
        QCOMPARE(ReadBytes(file), QStringLiteral("名称｜带竖线|http://a/|分｜类|一行 二行 三行\r\n"
                                                 "平常|http://b/|分｜类|\r\n")
                                      .toUtf8());
        Collection to;
        MainWindow& w = to.Start();
        to.services.fileAnswers.enqueue(file);
        Choose(w, QStringLiteral("导入数据"));
        // Looks for the row among others, because this collection was not seeded and is not taken
        // to be empty.
        QVERIFY(Bookmarks(to).contains(QStringLiteral("名称｜带竖线|http://a/|分｜类|一行 二行 三行")));
    }

    void exportIsTheFormatOfTheStoredRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("| text") << QStringLiteral("rows.txt");
        QTest::newRow("bookmark HTML") << QStringLiteral("rows.html");
    }

    // Written as read, a folder's links asked for as it is written: the file is what the whole
    // list, held at once, formats to, with categories interleaved, nested and deeper than folders go,
    // empty, and in another order as UTF-16 bytes than as characters (ÿ, Ā).
    void exportIsTheFormatOfTheStoredRows()
    {
        QFETCH(QString, name);
        // Joined with "/" below, this gives one category of 70 nested levels.
        QStringList deep;
        for (int level = 0; level < 70; ++level)
            deep.append(QStringLiteral("层%1").arg(level));
        // "乙/丙" stands before "乙", so a nested category comes up before its parent. In
        // little-endian UTF-16 ÿ (U+00FF) is the bytes FF 00 and Ā (U+0100) is 00 01, so ordering
        // by bytes puts Ā first and ordering by characters puts ÿ first; a reader and a writer
        // that disagree on this would lose links.
        const QStringList categories{
            QStringLiteral("甲"),     QStringLiteral("乙/丙"), QStringLiteral("乙"), deep.join(u'/'),
            QStringLiteral("<&\"'>"), QStringLiteral("ÿ"),     QStringLiteral("Ā"),  QString()};
        QList<Collection::Bookmark> bookmarks;
        QList<BookmarkTextFile::Line> lines;
        for (int i = 0; i < 3000; ++i) {
            // The i / 5 shifts the cycle every five rows so that neighbours vary: rows 0 to 5 take
            // the categories 0, 7, 6, 5, 4 and 4. Index 7 is the empty category.
            const QString category = categories[(i * 7 + i / 5) % categories.size()];
            const QString remark = i % 3 ? QString() : QStringLiteral("备注%1 <b>").arg(i);
            bookmarks.append({QStringLiteral("站%1").arg(i),
                              QStringLiteral("https://s%1.cn/?a=1&b=2").arg(i),
                              category,
                              remark,
                              {}});
            lines.append({bookmarks.last().name, bookmarks.last().address, category, remark});
        }
        Collection c;
        c.Seed(categories, bookmarks);
        MainWindow& w = c.Start();
        const QString file = m_files.filePath(name);
        c.services.fileAnswers.enqueue(file);
        Choose(w, QStringLiteral("导出数据"));
        // The expected bytes come from the program's own Format, which chooses the format by the
        // file's name, so this proves that both ways of writing agree. That the text format itself
        // is right is shown by the literal bytes in exportWritesTheExactBytes.
        QCOMPARE(ReadBytes(file), BookmarkTransfer::Format(file, lines));
        QVERIFY2(c.services.messages.last().text.startsWith(QStringLiteral("已导出 3000 个网址")),
                 qPrintable(c.services.messages.last().text));
    }

    // Stopped half-way, or a database that fails, the file there before stays as it was.
    void exportStoppedKeepsTheFileThereBefore()
    {
        QList<Collection::Bookmark> bookmarks;
        for (int i = 0; i < 3000; ++i)
            bookmarks.append({QStringLiteral("站%1").arg(i),
                              QStringLiteral("https://s%1.cn/").arg(i),
                              QStringLiteral("类%1").arg(i % 3),
                              {},
                              {}});
        Collection c;
        c.Seed({QStringLiteral("类0"), QStringLiteral("类1"), QStringLiteral("类2")}, bookmarks);
        c.Start();
        for (const QString& name : {QStringLiteral("kept.txt"), QStringLiteral("kept.html")}) {
            const QString file = m_files.filePath(name);
            WriteBytes(file, "before");
            // Calls Export directly, since the callback can then stop at a known number: it
            // answers false once done reaches 2500 of the 3000 rows. As count is expected to be
            // exactly 2500, a report has to fall on that number, and a change in how often Export
            // reports progress can fail this test.
            const BookmarkTransfer::Exported exported = BookmarkTransfer::Export(
                *c.Globals().Database, file, [](qint64 done, qint64) { return done < 2500; });
            QVERIFY(exported.cancelled && !exported.failed && !exported.notWritten);
            QCOMPARE(exported.count, 2500);
            QCOMPARE(ReadBytes(file), QByteArray("before"));
            // The pattern is the file's name with anything after it, hidden files included, so a
            // partly written file left beside the old one under a longer name would be found as
            // well.
            QCOMPARE(QDir(m_files.path()).entryList({name + QStringLiteral("*")}, QDir::Files | QDir::Hidden),
                     QStringList{name});
        }
    }

    // A category holding a lone surrogate (written by another program) is not whole text: its links
    // still find their folder rather than being left out of the file.
    void exportOfBrokenTextLeavesNoLinkOut()
    {
        // 0xD800 is the first half of a surrogate pair with no second half. It has no valid UTF-8
        // form, so a category that goes through UTF-8 and back no longer equals the stored one,
        // and a link matched to its folder by that text would not be found.
        const QString odd = QStringLiteral("类") + QChar(0xD800);
        Collection c;
        c.Seed({odd}, {{QStringLiteral("站|名"), QStringLiteral("https://a.cn/"), odd, {}, {}},
                       {QStringLiteral("站二"), QStringLiteral("https://b.cn/"), odd, {}, {}}});
        c.Start();
        // Both formats are tried with no progress callback. The "|" in the first name also makes
        // the text format rewrite a field of a row with broken text.
        for (const QString& name : {QStringLiteral("odd.txt"), QStringLiteral("odd.html")}) {
            const QString file = m_files.filePath(name);
            const BookmarkTransfer::Exported exported =
                BookmarkTransfer::Export(*c.Globals().Database, file, {});
            QVERIFY(!exported.failed && !exported.notWritten);
            QCOMPARE(exported.count, 2);
            QCOMPARE(exported.missed, 0);
            QVERIFY(ReadBytes(file).contains("https://b.cn/"));
        }
    }

    void exportOfNothingOrToNowhere()
    {
        Collection c;
        MainWindow& w = c.Start();
        // The directories do not exist, so the file cannot be created. The message has to name the
        // path just as it was answered.
        const QString unwritable = m_files.filePath(QStringLiteral("no/such/dir/x.txt"));
        c.services.fileAnswers.enqueue(unwritable);
        Choose(w, QStringLiteral("导出数据"));
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text, QStringLiteral("无法写入文件：") + unwritable);
        QCOMPARE(c.services.messages[0].icon, MessageStyle::ErrorIcon);

        // Answers the question that clearing asks; it is queued first because the question comes
        // up inside Choose.
        c.services.messageAnswers.enqueue(MessageAnswer::Yes);
        Choose(w, QStringLiteral("清空数据"));
        const QString empty = m_files.filePath(QStringLiteral("empty.txt"));
        c.services.fileAnswers.enqueue(empty);
        Choose(w, QStringLiteral("导出数据"));
        // With no bookmarks there is nothing to export, and even with a path waiting in the queue
        // no empty file may appear.
        QVERIFY(!QFile::exists(empty));
    }

    void exportThenImportRestoresEveryBookmark()
    {
        const QString file = m_files.filePath(QStringLiteral("round.txt"));
        QStringList exported;
        {
            // The quotes in name, address and remark would break a statement put together as text,
            // on the way in or out. The first collection ends with this block, so the file alone
            // carries the data to the second.
            Collection from;
            from.Seed({QStringLiteral("乙"), QStringLiteral("甲")},
                      {{QStringLiteral("O'Brien \"站\""),
                        QStringLiteral("https://a.cn/?q='1'"),
                        QStringLiteral("甲"),
                        QStringLiteral("备'注"),
                        {}},
                       {QStringLiteral("二"), QStringLiteral("https://b.cn/"), QStringLiteral("乙"), {}, {}},
                       {QStringLiteral("三"),
                        QStringLiteral("https://c.cn/"),
                        QStringLiteral("甲"),
                        QStringLiteral("x"),
                        {}}});
            from.services.fileAnswers.enqueue(file);
            Choose(from.Start(), QStringLiteral("导出数据"));
            exported = Bookmarks(from);
        }
        Collection to;
        MainWindow& w = to.Start();
        to.services.messageAnswers.enqueue(MessageAnswer::Yes);
        // Emptied first, so that the comparison with the exported rows is exact and not disturbed
        // by what a new collection starts with.
        Choose(w, QStringLiteral("清空数据"));
        to.services.fileAnswers.enqueue(file);
        Choose(w, QStringLiteral("导入数据"));
        QCOMPARE(Bookmarks(to), exported);
        // The categories were seeded as 乙, 甲 but come back as 甲, 乙: the file has no list of
        // categories, so they are created in the order in which its lines first name them.
        QCOMPARE(to.Select(QStringLiteral("select 分类名 from 分类 order by ID")), (QStringList{"甲", "乙"}));
        QCOMPARE(Names(w), (QStringList{"O'Brien \"站\"", "二", "三"}));
        QCOMPARE(CategoryEntries(w), (QStringList{"甲", "乙", "显示全部"}));
        QCOMPARE(to.services.messages.last().text, QStringLiteral("已导入 3 个网址"));

        // Again: every address is stored already.
        to.services.fileAnswers.enqueue(file);
        // The address decides what a repeat is. The rows stay as they were, and the 3 lines are
        // reported as already stored and not as errors.
        Choose(w, QStringLiteral("导入数据"));
        QCOMPARE(Bookmarks(to), exported);
        QCOMPARE(to.services.messages.last().text,
                 QStringLiteral("已导入 0 个网址，3 个已经收藏过的网址未导入"));
    }

    void newCategoriesReadNoList_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("added");
        QTest::newRow("text import, 50 categories") << QStringLiteral("txt") << 500;
        QTest::newRow("bookmark HTML import, 50 folders") << QStringLiteral("html") << 500;
        QTest::newRow("one bookmark with a new category") << QStringLiteral("add") << 1;
    }

    // With "显示全部" on show, as on every first run, new rows and categories are shown as they are
    // stored; the list is read again only when the user chooses a category.
    void newCategoriesReadNoList()
    {
        QFETCH(QString, how);
        QFETCH(int, added);
        Collection c;
        MainWindow& w = c.Start();
        const int before = int(Names(w).size());
        {
            // Made after Start and confined to this block, so that it counts what the import or
            // the adding reads and nothing of the window's own start.
            ListReads reads;
            if (how == QStringLiteral("add")) {
                Type(w, QStringLiteral("新站"), QStringLiteral("https://new.cn/"), QStringLiteral("新分类"));
                w.按钮1->click();
            } else {
                QList<BookmarkTextFile::Line> lines;
                // 500 lines over 50 categories, 10 in each, so a list read again for every new
                // category would show up as 50 reads.
                for (int i = 0; i < added; ++i)
                    lines.append({QStringLiteral("站%1").arg(i),
                                  QStringLiteral("https://s%1.cn/").arg(i),
                                  QStringLiteral("分类%1").arg(i % 50),
                                  {}});
                const QString file = m_files.filePath(QStringLiteral("many.") + how);
                QByteArray bytes;
                for (const BookmarkTextFile::Line& line : lines)
                    bytes += BookmarkTextFile::Format(line);
                // The value of how serves as the file's suffix and decides which format is
                // written, so the two cannot differ. The text bytes are built in both cases but
                // used only for txt.
                WriteBytes(file, how == QStringLiteral("txt") ? bytes : BookmarkHtmlFile::Format(lines));
                c.services.fileAnswers.enqueue(file);
                Choose(w, QStringLiteral("导入数据"));
            }
            // No read of the list, and yet the new rows have to be on show: they can only have
            // been added to the list as they were stored. "显示全部" stays the last entry, after the
            // new categories.
            QCOMPARE(reads.count, 0);
            QCOMPARE(Names(w).size(), before + added);
            QCOMPARE(CategoryEntries(w).last(), QStringLiteral("显示全部"));
        }
        ListReads reads;
        // Row 0 is a category, as "显示全部" is last and was the one selected, so this is a real
        // change of selection and costs exactly one read. It also proves that the watcher
        // recognises the query at all.
        w.列表框_分类->setCurrentRow(0);
        QCOMPARE(reads.count, 1);
    }

    // A database that fails half-way through the rows (a damaged page near the end of the table):
    // said so, and no file that looks complete.
    void exportThatCannotReadEveryRowWritesNothing()
    {
        Collection c;
        QList<Collection::Bookmark> bookmarks;
        // The remark of 200 characters makes the table spread over many pages, so that a good part
        // of the rows can be read before the damaged page is met.
        for (int i = 0; i < 3000; ++i)
            bookmarks.append({QStringLiteral("站%1").arg(i),
                              QStringLiteral("https://s%1.cn/").arg(i),
                              QStringLiteral("类"),
                              QString(200, u'注'),
                              {}});
        c.Seed({QStringLiteral("类")}, bookmarks);
        // dbstat is SQLite's own table of the pages in use. The leaf pages hold the rows, and the
        // highest numbered one is taken to lie near the end of the table.
        const int page = c.Select(QStringLiteral("select max(pageno) from dbstat where name = '网址' and "
                                                 "pagetype = 'leaf'"))
                             .value(0)
                             .toInt();
        const int pageSize = c.Select(QStringLiteral("pragma page_size")).value(0).toInt();
        // Also catches a query that gave nothing, which would read as 0 and place the write below
        // before the start of the file.
        QVERIFY(page > 10 && pageSize > 0);
        QFile database(c.Path(QStringLiteral("qavex.mdb")));
        QVERIFY(database.open(QIODevice::ReadWrite));
        // SQLite numbers its pages from 1, so with pages of 4096 bytes page 3 begins at 2 * 4096 =
        // 8192. The damage is done before Start, so that the window's connection cannot have the
        // sound page in its cache.
        QVERIFY(database.seek(qint64(page - 1) * pageSize));
        database.write(QByteArray(pageSize, char(0x5A)));
        database.close();

        MainWindow& w = c.Start();
        // Starting must not have met the damage, otherwise the message checked below might come
        // from the start and not from the export.
        QVERIFY(c.services.messages.isEmpty());
        const QString file = m_files.filePath(QStringLiteral("partial.txt"));
        c.services.fileAnswers.enqueue(file);
        Choose(w, QStringLiteral("导出数据"));
        QCOMPARE(c.services.messages.last().text, QStringLiteral("无法读取数据库中的网址，没有导出。"));
        QVERIFY(!QFile::exists(file));
    }

    void cancelledTransferKeepsNothing_data()
    {
        QTest::addColumn<bool>("importing");
        QTest::newRow("import") << true;
        QTest::newRow("export") << false;
    }

    // "取消" in the progress dialog: an import leaves the collection as it was, an export no file.
    void cancelledTransferKeepsNothing()
    {
        QFETCH(bool, importing);
        Collection c;
        MainWindow& w = c.Start();
        const QString file = m_files.filePath(QStringLiteral("big.txt"));
        QByteArray bytes;
        for (int i = 0; i < 20000; ++i)
            bytes += BookmarkTextFile::Format({QStringLiteral("站%1").arg(i),
                                               QStringLiteral("https://b%1.cn/").arg(i),
                                               QStringLiteral("类%1").arg(i % 7),
                                               {}});
        WriteBytes(file, bytes);
        // For the export the same file is first imported, to have 20000 rows to write, and then
        // removed, so that a file found at the end could only come from the cancelled export.
        if (!importing) {
            c.services.fileAnswers.enqueue(file);
            Choose(w, QStringLiteral("导入数据"));
            QFile::remove(file);
        }
        // The state to compare with is taken after that preparation, in the database as well as in
        // the window, since rows shown while they are being stored have to disappear from both.
        const QStringList before = Bookmarks(c);
        const QStringList categories = CategoryEntries(w);
        const int rows = w.Bookmarks().rowCount();

        // With the usual delay a fast transfer could be over before the dialog shows, and there
        // would be nothing to cancel.
        w.SetProgressDelay(0);
        // The user answers the progress dialog as soon as it shows.
        CancelOnShow cancel;
        c.services.fileAnswers.enqueue(file);
        Choose(w, importing ? QStringLiteral("导入数据") : QStringLiteral("导出数据"));
        const QStringList labels = cancel.labels;
        // Exactly one label proves that a dialog was shown, and the one that belongs to this
        // direction.
        QCOMPARE(labels, QStringList{importing ? "正在导入网址……" : "正在导出网址……"});
        QCOMPARE(c.services.messages.last().text, importing ? QStringLiteral("已取消导入，没有导入任何网址。")
                                                            : QStringLiteral("已取消导出，没有写入文件。"));
        QCOMPARE(Bookmarks(c), before);
        QCOMPARE(CategoryEntries(w), categories);
        QCOMPARE(w.Bookmarks().rowCount(), rows);
        if (!importing)
            QVERIFY(!QFile::exists(file));
    }

    // The progress window is gone before the result is said, and its place is known, so that a
    // click meant for its 取消 cannot dismiss the result unread.
    void resultComesAfterTheProgressHasGone_data()
    {
        QTest::addColumn<bool>("importing");
        QTest::newRow("import") << true;
        QTest::newRow("export") << false;
    }

    void resultComesAfterTheProgressHasGone()
    {
        QFETCH(bool, importing);
        Collection c;
        MainWindow& w = c.Start();
        const QString file = c.Path(QStringLiteral("书签.txt"));
        QByteArray bytes;
        for (int i = 0; i < 3000; ++i)
            bytes += BookmarkTextFile::Format({QStringLiteral("站%1").arg(i),
                                               QStringLiteral("https://p%1.cn/").arg(i),
                                               QStringLiteral("类"),
                                               {}});
        // The import reads this file; the export, started on a collection that never imported it,
        // writes over it.
        WriteBytes(file, bytes);
        // The progress window has to show for this test to mean anything, so it is given no delay.
        w.SetProgressDelay(0);
        c.services.fileAnswers.enqueue(file);
        Choose(w, importing ? QStringLiteral("导入数据") : QStringLiteral("导出数据"));
        QCOMPARE(c.services.messages.size(), 1);
        QVERIFY2(c.services.messages[0].text.startsWith(importing ? QStringLiteral("已导入")
                                                                  : QStringLiteral("已导出")),
                 qPrintable(c.services.messages[0].text));
        // Two conditions for the one message: the progress window was no longer up when it came,
        // and the place where it had been is still remembered.
        QVERIFY(!c.services.messages[0].afterProgress);
        QVERIFY(ProgressPlace::JustClosed());
    }

    void importReadsTheWindowsProgramsFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("stored");
        // The same text is encoded for the file and expected in the database, fields joined by "|"
        // exactly as Bookmarks gives them.
        const QString gbk = QStringLiteral("网站|https://g.cn/|下载|精品");
        QTest::newRow("GBK") << QByteArray(QStringEncoder("GB18030")(gbk + QStringLiteral("\r\n"))) << gbk;
        // These GBK bytes are valid UTF-8 too, and read there as "ʵʱ".
        const QString looksUtf8 = QStringLiteral("实时|https://s.cn/|实时|");
        QTest::newRow("GBK that is valid UTF-8")
            << QByteArray(QStringEncoder("GB18030")(looksUtf8 + QStringLiteral("\r\n"))) << looksUtf8;
        // The opposite case: the letters that give such GBK files away do occur in this UTF-8
        // text, next to Chinese that is properly encoded, and must not turn the whole file into
        // GBK.
        const QString utf8 = QStringLiteral("实时|https://u.cn/|新闻|ʵʱ");
        QTest::newRow("UTF-8 with Chinese") << (utf8 + QStringLiteral("\r\n")).toUtf8() << utf8;
        QTest::newRow("UTF-8 with a BOM")
            << QByteArray("\xEF\xBB\xBF") + (utf8 + QStringLiteral("\n")).toUtf8() << utf8;
    }

    void importReadsTheWindowsProgramsFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, stored);
        const QString file = m_files.filePath(QStringLiteral("legacy.txt"));
        WriteBytes(file, bytes);
        Collection c;
        c.services.fileAnswers.enqueue(file);
        Choose(c.Start(), QStringLiteral("导入数据"));
        QVERIFY2(Bookmarks(c).contains(stored), qPrintable(Bookmarks(c).join(u'\n')));
    }

    void importShowsWhatTheSelectedCategoryHolds_data()
    {
        QTest::addColumn<bool>("searchFirst");
        QTest::newRow("a category selected") << false;
        QTest::newRow("after a search that found nothing") << true;
    }

    // Lines "添加" would refuse are left out and said with their line numbers; afterwards the list
    // shows what the selected category holds, the new rows of it among them.
    void importShowsWhatTheSelectedCategoryHolds()
    {
        QFETCH(bool, searchFirst);
        Collection c;
        c.Seed({QStringLiteral("甲"), QStringLiteral("乙")},
               {{QStringLiteral("一"), QStringLiteral("https://1.cn/"), QStringLiteral("甲"), {}, {}},
                {QStringLiteral("二"), QStringLiteral("https://2.cn/"), QStringLiteral("乙"), {}, {}}});
        // Selects row 1, the category 乙, and must be written before Start, which is when the
        // settings are read.
        c.WriteSettings("[记录]\n当前分类=1\n");
        MainWindow& w = c.Start();
        const QString selected = w.列表框_分类->item(1)->text();
        // A search without a match leaves the list empty while row 1 stays the current category;
        // the import has to go back to that category and not add its rows to the empty result.
        if (searchFirst) {
            c.services.inputAnswers.enqueue(QStringLiteral("没有这个"));
            Choose(w, QStringLiteral("在名称中查找..."));
            QVERIFY(Names(w).isEmpty());
        }
        const QStringList before = Names(w);
        const QString file = m_files.filePath(QStringLiteral("mixed.txt"));
        // Five lines: 1 has all fields empty, 2 goes into the selected category, 3 has a single
        // field, 4 goes into the new category 别的, and 5 has an address that is no web page. Hence
        // 2 imported, 2 of the wrong form with their line numbers, and 1 counted apart for its
        // address.
        WriteBytes(file, ("|||\r\n新甲|https://n1.cn/|" + selected +
                          "|\r\n只有名称\r\n新乙|https://n2.cn/|别的|\r\n"
                          "脚本|javascript:alert(1)|" +
                          selected + "|\r\n")
                             .toUtf8());
        c.services.fileAnswers.enqueue(file);
        Choose(w, QStringLiteral("导入数据"));
        QCOMPARE(
            c.services.messages.last().text,
            QStringLiteral("已导入 2 个网址，2 行格式不对未导入（第 1 行：缺少网站名；第 3 行：少于三项），"
                           "1 个不是网页的地址未导入"));
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址 where 名称='' or 地址=''")),
                 QStringList{"0"});
        // The import adds a category to the list, which must not move the selection.
        QCOMPARE(w.SelectedCategoryRow(), 1);
        const QStringList shown = Names(w);
        QVERIFY(shown.contains(QStringLiteral("新甲")));
        QVERIFY(!shown.contains(QStringLiteral("新乙")));
        // Only without the search does before hold the rows of the category; after it, before is
        // empty and there is nothing to extend.
        if (!searchFirst)
            QCOMPARE(shown, before + QStringList{"新甲"});
    }

    // A file whose reading falls behind (a slow disk): the one storing its rows keeps turning
    // while it waits and may give up there; nothing is kept, and the reading ends with it.
    void readingThatFallsBehindCanBeGivenUp()
    {
        // One line, then nothing until released.
        class StalledSource : public BookmarkLineSource {
        public:
            std::binary_semaphore released{0};
            bool Next(BookmarkTextFile::Line& line) override
            {
                // The first call finds 0 and gives a line at once. The second finds 1 and blocks
                // until released, then gives its line; the third finds m_given at 3 and ends the
                // source. Next has to run on another thread than the callback, which is what
                // releases it.
                if (m_given++ == 1)
                    released.acquire();
                if (m_given > 2)
                    return false;
                line = {QStringLiteral("站"),
                        QStringLiteral("https://stall%1.cn/").arg(m_given),
                        QStringLiteral("类"),
                        {}};
                return true;
            }
            qint64 Done() const override { return m_given; }
            qint64 Total() const override { return 3; }

        private:
            int m_given = 0;
        };
        Collection c;
        c.Start();
        auto stalled = std::make_unique<StalledSource>();
        // Kept before the pointer is moved away. The object then belongs to ahead, so the
        // reference holds as long as ahead lives.
        StalledSource& source = *stalled;
        int waits = 0;
        // Called while storing waits for the next line: it agrees to wait twice and gives up the
        // third time. The release has to come before the false, because the reading could not end
        // while it is still blocked in acquire.
        ReadAheadSource ahead(std::move(stalled), [&](qint64, qint64) {
            if (++waits < 3)
                return true;
            source.released.release();
            return false;
        });
        const BookmarkTransfer::Result result = BookmarkTransfer::Store(*c.Globals().Database, ahead);
        QCOMPARE(waits, 3);
        QVERIFY(ahead.Stopped());
        QVERIFY(result.cancelled);
        QVERIFY(!result.stored);
        // The first line had been handed over before the stall, so this shows that giving up takes
        // back rows already read and not just those still to come.
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址 where 地址 like '%stall%'")),
                 QStringList{"0"});
    }

    void manyLinesLeaveEveryRepeatOut_data()
    {
        QTest::addColumn<bool>("windowWaits");
        QTest::addColumn<bool>("uniqueIndex");
        QTest::addColumn<int>("count");
        QTest::newRow("indexes kept row by row (a window waits)") << true << false << 12000;
        QTest::newRow("indexes made again after the last line (command line)") << false << false << 12000;
        QTest::newRow("a unique index of another program's is kept row by row") << false << true << 12000;
        QTest::newRow("the search index takes the rows in ranges (a window waits)") << true << false << 45000;
    }

    // Enough lines for the table's indexes to be set aside when no window waits: the repeats that
    // come after (of a stored row, of an earlier line) are still left out, a category only they
    // bring is not kept, and the indexes are there again.
    void manyLinesLeaveEveryRepeatOut()
    {
        QFETCH(bool, windowWaits);
        QFETCH(bool, uniqueIndex);
        QFETCH(int, count);
        Collection c;
        c.Start();
        RecordTable& database = *c.Globals().Database;
        // Select is used here just to run the statement. The index belongs to no table definition
        // of the program, so it has to be found again unchanged at the end.
        if (uniqueIndex)
            c.Select(QStringLiteral("create unique index 别人的索引 on 网址(地址)"));
        const auto line = [](const QString& address, const QString& category) {
            return BookmarkTextFile::Line{QStringLiteral("站"), address, category, {}};
        };
        // Puts one address and the category 旧类 in place beforehand. The later store can then meet
        // a repeat of a stored row, and 旧类 is no longer a new category.
        QVERIFY(BookmarkTransfer::Store(database,
                                        {line(QStringLiteral("https://stored.cn/"), QStringLiteral("旧类"))})
                    .stored);
        QList<BookmarkTextFile::Line> lines;
        lines.append(line(QStringLiteral("https://stored.cn/"), QStringLiteral("旧类")));
        for (int i = 0; i < count; ++i)
            lines.append(line(QStringLiteral("https://s%1.cn/").arg(i), QStringLiteral("类%1").arg(i % 3)));
        // The repeats come after the many lines, when the indexes may have been set aside and
        // cannot refuse them at once. Two of them bring a category of their own, and a line that
        // is new stands between them.
        lines.append(line(QStringLiteral("https://s5.cn/"), QStringLiteral("只在重复里")));
        lines.append(line(QStringLiteral("https://stored.cn/"), QStringLiteral("也只在重复里")));
        lines.append(line(QStringLiteral("https://new.cn/"), QStringLiteral("新类")));
        lines.append(line(QStringLiteral("https://s%1.cn/").arg(count - 1), QStringLiteral("类0")));
        BookmarkListSource source(lines);
        const BookmarkTransfer::Result result = BookmarkTransfer::Store(database, source, {}, windowWaits);
        QVERIFY(result.stored);
        // With count 12000 there are 12005 lines: 12000 numbered ones and new.cn are added, which
        // makes 12001, and 4 are repeats: stored.cn twice, s5.cn, and s11999.cn at the end.
        QCOMPARE(result.added, count + 1);
        QCOMPARE(result.repeated, 4);
        QCOMPARE(result.addedIds.size(), count + 1);
        const std::vector<qint64> ids = result.addedIds.From(0);
        // new.cn is the last line kept, although a repeat follows it. If that repeat was written
        // and removed again, its ID must not be left in the list.
        QCOMPARE(QString::number(ids.back()),
                 c.Select(QStringLiteral("select ID from 网址 where 地址 = 'https://new.cn/'")).value(0));
        // In the order of first appearance, and without the two categories that only repeats
        // bring.
        QCOMPARE(result.newCategories, (QStringList{"类0", "类1", "类2", "新类"}));
        QCOMPARE(c.Select(QStringLiteral("select count(*) - count(distinct 地址) from 网址")),
                 QStringList{"0"});
        // One more than was added, as stored.cn was there before: 12002 for a count of 12000.
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址 where 地址 like '%.cn/'")),
                 QStringList{QString::number(count + 2)});
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 分类 where 分类名 like '%只在重复里'")),
                 QStringList{"0"});
        // The query sorts by name, and SQLite compares the characters by their codes, which puts 别
        // (U+522B) before 网 (U+7F51); so the foreign index is expected in front.
        QStringList indexes{"网址_分类", "网址_地址", "网址_站点"};
        if (uniqueIndex)
            indexes.prepend(QStringLiteral("别人的索引"));
        QCOMPARE(c.Select(QStringLiteral("select name from sqlite_master where type = 'index' and "
                                         "tbl_name = '网址' order by name")),
                 indexes);
        // The search index holds exactly the rows kept, the ones written and removed again not.
        c.Execute(QStringLiteral("insert into 网址索引(网址索引, rank) values ('integrity-check', 1)"));
        // The inner double quotes make the address one phrase, so that its dots and slash are not
        // taken as query syntax. Three of the four had repeats in the file; finding 2 would mean
        // an entry left behind by a removed row, 0 one that was removed with it.
        for (const QString& address : {QStringLiteral("s5.cn/"), QStringLiteral("s%1.cn/").arg(count - 1),
                                       QStringLiteral("new.cn/"), QStringLiteral("stored.cn/")})
            QCOMPARE(
                c.Select(
                    QStringLiteral("select count(*) from 网址索引 where 地址 match '\"%1\"'").arg(address)),
                QStringList{"1"});
    }

    void importOfAMissingFileSaysSo()
    {
        Collection c;
        // Nothing creates this file, so opening it fails; the one message names the path and no
        // result of an import follows it.
        const QString file = m_files.filePath(QStringLiteral("gone.txt"));
        c.services.fileAnswers.enqueue(file);
        Choose(c.Start(), QStringLiteral("导入数据"));
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text, QStringLiteral("无法打开文件：") + file);
    }

    // A damaged database of the Windows program where qavex.mdb belongs: said so, the file left
    // as it is, and the window starts.
    void damagedWindowsDatabaseAtStart()
    {
        // The macro has to be a string literal set by the build, since it is joined to the rest of
        // the path at compile time.
        const QString fixture = QStringLiteral(QAVEX_SHARED_DIR "/fixtures/legacy/qavex.mdb");
        QAVEX_REQUIRE(QFile::exists(fixture),
                      QStringLiteral("the legacy fixtures are not beside the project"));
        Collection c;
        QFile source(fixture);
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray bytes = source.readAll();
        // Changes a single byte of the copy in memory, so the fixture itself stays intact for the
        // tests that need it whole.
        bytes[0x2037] = char(0xFF);
        WriteBytes(c.Path(QStringLiteral("qavex.mdb")), bytes);
        MainWindow& w = c.Start();
        // The message comes during Start, so it is there already when the window is returned. The
        // window runs on without an open database and shows an empty list, and no new database may
        // take the damaged file's place.
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text,
                 QStringLiteral("不是可读取的旧版数据库文件：") +
                     QDir::toNativeSeparators(c.Path(QStringLiteral("qavex.mdb"))));
        QVERIFY(!c.Globals().Database->IsOpen());
        QCOMPARE(Names(w), QStringList());
        QFile kept(c.Path(QStringLiteral("qavex.mdb")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
    }

    // A reader that takes its time: the window turns, and 取消 ends the reader with nothing merged.
    void windowsDatabaseReadIsCancelled()
    {
        const QString fixture = QStringLiteral(QAVEX_SHARED_DIR "/fixtures/legacy/qavex.mdb");
        QAVEX_REQUIRE(QFile::exists(fixture),
                      QStringLiteral("the legacy fixtures are not beside the project"));
        Collection c;
        MainWindow& w = c.Start();
        w.SetProgressDelay(0);
        const QStringList before = Names(w);
        // Replaces the reader only after Start, so it is the import that meets it. This object,
        // the one that cancels and the one that counts turns of the event loop all have to exist
        // before Choose, which returns only when the import has ended.
        SlowReader reader(c.Path({}));
        CancelProgressLater cancel;
        LoopTurns loop;
        c.services.fileAnswers.enqueue(fixture);
        Choose(w, QStringLiteral("导入数据"));
        QCOMPARE(cancel.shown, 1);
        // Turns of the loop while the reader sleeps show that the window is not blocked waiting
        // for it. Finding the process gone at the end shows that cancelling did not just stop
        // waiting.
        QVERIFY(loop.turns >= 3);
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text, QStringLiteral("已取消导入，没有导入任何网址。"));
        QCOMPARE(Names(w), before);
        QVERIFY(reader.Gone());
    }

    // At start too: the window's loop turns while the reader runs, and 取消 leaves the file for the
    // next start, with nothing said and nothing open.
    void windowsDatabaseAtStartIsCancelled()
    {
        const QString fixture = QStringLiteral(QAVEX_SHARED_DIR "/fixtures/legacy/qavex.mdb");
        QAVEX_REQUIRE(QFile::exists(fixture),
                      QStringLiteral("the legacy fixtures are not beside the project"));
        Collection c;
        QFile source(fixture);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        // Put where the program keeps its own database, so that Start itself has to convert it.
        WriteBytes(c.Path(QStringLiteral("qavex.mdb")), bytes);
        // Unlike in the test before, these are set up ahead of Start, because the reading happens
        // inside it. The progress delay cannot be shortened here, as the window that would take it
        // does not exist yet.
        SlowReader reader(c.Path({}));
        CancelProgressLater cancel;
        LoopTurns loop;
        MainWindow& w = c.Start();
        QCOMPARE(cancel.shown, 1);
        QVERIFY(loop.turns >= 3);
        // Cancelling at start is silent, whereas cancelling an import from the menu is confirmed
        // by a message.
        QVERIFY(c.services.messages.isEmpty());
        QVERIFY(!c.Globals().Database->IsOpen());
        QCOMPARE(Names(w), QStringList());
        QFile kept(c.Path(QStringLiteral("qavex.mdb")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), bytes);
        QVERIFY(reader.Gone());
    }

    void mergeAnotherQavexCollection_data()
    {
        QTest::addColumn<QList<std::optional<QString>>>("answers");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QStringList>("secrets");
        const QString merged = QStringLiteral("已合并 qavex 收藏：网址 2 个，分类 1 个，历史地址 1 个");
        // A wrong password is followed by a second question, so two answers are needed. The
        // expected secrets are "password|key" for 甲 and then for 乙, which has neither.
        QTest::newRow("its primary password, after a wrong one")
            << QList<std::optional<QString>>{QStringLiteral("不对"), QStringLiteral("另一个主密码")} << merged
            << QStringList{"甲的密码|JBFHX9CSUMMI2IFV", "|"};
        // nullopt stands for a question closed without an answer. 甲 is still merged, but without
        // its password and its key, which count as 2.
        QTest::newRow("not given") << QList<std::optional<QString>>{std::nullopt}
                                   << merged + QStringLiteral("；2 个密码或验证码密钥无法打开，没有导入")
                                   << QStringList{"|", "|"};
    }

    // Another qavex collection merges like the Windows program's, its sealed passwords and secrets
    // opened with its own primary password (or left out and said); the file itself stays as it was.
    void mergeAnotherQavexCollection()
    {
        QFETCH(QList<std::optional<QString>>, answers);
        QFETCH(QString, said);
        QFETCH(QStringList, secrets);
        const QString other = m_files.filePath(QStringLiteral("另一个/qavex.mdb"));
        // Both data rows use this path, so the database of the first is removed and the second
        // starts from a new one.
        QFile::remove(other);
        QVERIFY(QDir().mkpath(QFileInfo(other).path()));
        {
            // The block ends the vault and closes the other database before its bytes are taken
            // and before it is imported, so nothing of it is still being written.
            QVERIFY(CreateDatabaseFile(other));
            RecordTable records;
            QVERIFY(records.Open(other));
            PasswordVault vault(records);
            vault.SetPrimaryPasswordCost({1, 8192});
            QCOMPARE(vault.SwitchTo(PasswordProtection::PrimaryPassword, QStringLiteral("另一个主密码")),
                     VaultError::None);
            BookmarkCollection collection(records);
            // Handed to Add, which calls it for the values to be sealed, so the collection needs
            // no knowledge of the vault. It refers to the vault, which is declared before it and
            // outlives it.
            const auto seal = [&](const QString& plain, const SealPlace& place) {
                return vault.Seal(plain, place);
            };
            BookmarkRecord login;
            login.name = QStringLiteral("甲");
            login.address = QStringLiteral("https://jia.cn/");
            login.category = QStringLiteral("另一个");
            login.account = QStringLiteral("zhang");
            login.password = QStringLiteral("甲的密码");
            login.otpSecret = QStringLiteral("JBFHX9CSUMMI2IFV");
            QVERIFY(collection.Add(login, seal).Done());
            // The second of these has the address that the receiving collection already holds
            // under another name. It is left out, which is why the message speaks of 2 bookmarks
            // and not 3.
            for (const auto& [name, address] :
                 {std::pair{"乙", "https://yi.cn/"}, {"重复", "https://flathub.org/"}}) {
                BookmarkRecord bookmark;
                bookmark.name = QString::fromUtf8(name);
                bookmark.address = QString::fromUtf8(address);
                bookmark.category = QStringLiteral("另一个");
                QVERIFY(collection.Add(bookmark).Done());
            }
            QVERIFY(collection.EnsureCategory(QStringLiteral("另一个")));
            QVERIFY(records.Insert(Tables::History, Columns::Address, {QStringLiteral("https://bing.cn/")}));
        }
        const QByteArray before = ReadBytes(other);
        Collection c;
        c.Seed({QStringLiteral("软件下载")}, {{QStringLiteral("已有"),
                                               QStringLiteral("https://flathub.org/"),
                                               QStringLiteral("软件下载"),
                                               {},
                                               {}}});
        MainWindow& w = c.Start();
        c.services.fileAnswers.enqueue(other);
        for (const std::optional<QString>& answer : answers)
            c.services.passwordAnswers.enqueue(answer);
        Choose(w, QStringLiteral("导入数据"));
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text, said);
        QCOMPARE(Names(w), (QStringList{"已有", "甲", "乙"}));
        // The stored values are compared as plain text, so they must have been opened during the
        // merge and not copied over sealed. The coalesce keeps a missing value from turning the
        // whole text into null.
        QCOMPARE(c.Select(QStringLiteral("select coalesce(密码, '') || '|' || coalesce(动态验证码密钥, '') "
                                         "from 网址 where 名称 in ('甲', '乙') order by ID")),
                 secrets);
        QCOMPARE(ReadBytes(other), before);
    }

    void mergeTheWindowsProgramsDatabase()
    {
        const QString fixture = QStringLiteral(QAVEX_SHARED_DIR "/fixtures/legacy/qavex.mdb");
        QAVEX_REQUIRE(QFile::exists(fixture),
                      QStringLiteral("the legacy fixtures are not beside the project"));
        Collection c;
        c.Seed({QStringLiteral("软件下载")}, {{QStringLiteral("已有"),
                                               QStringLiteral("https://flathub.org/"),
                                               QStringLiteral("软件下载"),
                                               {},
                                               {}}});
        MainWindow& w = c.Start();
        c.services.fileAnswers.enqueue(fixture);
        Choose(w, QStringLiteral("导入数据"));
        QCOMPARE(
            c.services.fileFilters,
            QStringList{
                "文本文件(*.txt)|*.txt|网页书签文件(*.htm;*.html)|*.htm;*.html|旧版数据库(*.mdb)|*.mdb"});
        QCOMPARE(c.services.messages.size(), 1);
        QCOMPARE(c.services.messages[0].text,
                 QStringLiteral("已合并旧版数据库：网址 3 个，分类 3 个，历史地址 2 个"));
        QCOMPARE(c.services.messages[0].icon, MessageStyle::InformationIcon);
        QCOMPARE(Names(w), (QStringList{"已有", "新浪网", "企业邮箱", "O'Brien 的博客"}));
        // Row 2 is 企业邮箱, the merged bookmark that has a password, so the list knows of the login
        // without being read again by the test.
        QVERIFY(w.Bookmarks().RowAt(2).hasLogin);
        QCOMPARE(CategoryEntries(w), (QStringList{"软件下载", "新闻门户", "邮箱", "O'Brien", "显示全部"}));
        // Joining the two columns checks both at once, as a null in either would make the result
        // null. The quotes in the password must come through unchanged.
        QCOMPARE(c.Select(QStringLiteral("select 密码 || 控件类型 from 网址 where 名称='企业邮箱'")),
                 QStringList{"p'w\"d密码按钮"});
        // Select shows a null as "<NULL>", so this expects the missing account to be stored as
        // null and not as an empty text.
        QCOMPARE(c.Select(QStringLiteral("select 账号 from 网址 where 名称='新浪网'")),
                 QStringList{"<NULL>"});
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 历史地址")), QStringList{"2"});
        // The merged rows are in the search index, put in at the end.
        c.Execute(QStringLiteral("insert into 网址索引(网址索引, rank) values ('integrity-check', 1)"));
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址索引 where 名称 match '\"企业邮箱\"'")),
                 QStringList{"1"});

        // Not the Windows program's database: said so, nothing changed.
        const QString text = m_files.filePath(QStringLiteral("fake.mdb"));
        WriteBytes(text, "not a database");
        c.services.fileAnswers.enqueue(text);
        Choose(w, QStringLiteral("导入数据"));
        QCOMPARE(c.services.messages[1].text, QStringLiteral("不是可读取的旧版数据库文件：") + text);
        // Still the 1 seeded and 3 merged bookmarks.
        QCOMPARE(c.Select(QStringLiteral("select count(*) from 网址")), QStringList{"4"});
    }

    // A file larger than one read: lines across the seams between reads stay whole, GBK stays
    // GBK, and repeats are found in the file and among the stored bookmarks alike.
    void aFileLargerThanOneReadImportsWhole()
    {
        QString text;
        QStringList expected{QStringLiteral("早|https://站2.cn/|分类2|")};
        for (int i = 1; i <= 40000; ++i) {
            const QString line = i == 30000 ? QStringLiteral("只有一项")
                                            : QStringLiteral("网站%1号|https://站%2.cn/|分类%3|备注")
                                                  .arg(i)
                                                  .arg(i == 35000 ? 10 : i)
                                                  .arg(i % 7);
            // The last line has no line end, so it is complete only when the end of the file is
            // reached.
            text += line + (i < 40000 ? QStringLiteral("\r\n") : QString());
            if (i != 2 && i != 30000 && i != 35000)
                expected.append(line);
        }
        QStringEncoder gbk("GB18030");
        const QByteArray bytes = gbk(text);
        // Makes sure that the file really needs more than one read, as otherwise the test would
        // pass without crossing a seam.
        QVERIFY(bytes.size() > 1024 * 1024);
        const QString file = m_files.filePath(QStringLiteral("large.txt"));
        WriteBytes(file, bytes);

        Collection c;
        c.Seed({QStringLiteral("分类2")},
               {{QStringLiteral("早"), QStringLiteral("https://站2.cn/"), QStringLiteral("分类2"), {}, {}}});
        MainWindow& w = c.Start();
        c.services.fileAnswers.enqueue(file);
        Choose(w, QStringLiteral("导入数据"));
        QCOMPARE(c.services.messages.last().text,
                 QStringLiteral("已导入 39997 个网址，1 行格式不对未导入（第 30000 行：少于三项），"
                                "2 个已经收藏过的网址未导入"));
        // There is no ifnull around the remark here, so the seeded row without one matches only if
        // its remark is stored as an empty text and not as null.
        QCOMPARE(
            c.Select(QStringLiteral("select 名称||'|'||地址||'|'||分类||'|'||备注 from 网址 order by ID")),
            expected);
    }

    void parseLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("skipped");
        QTest::addColumn<int>("notPages");
        QTest::newRow("CRLF") << QByteArray("a|http://b/|c|d\r\ne|http://f/|g|h\r\n")
                              << QStringList{"a|http://b/|c|d", "e|http://f/|g|h"} << QStringList() << 0;
        QTest::newRow("LF and no last line end")
            << QByteArray("a|http://b/|c|d\ne|http://f/|g")
            << QStringList{"a|http://b/|c|d", "e|http://f/|g|"} << QStringList() << 0;
        QTest::newRow("BOM") << QByteArray("\xEF\xBB\xBF名|https://址/|类|注\r\n")
                             << QStringList{"名|https://址/|类|注"} << QStringList() << 0;
        QTest::newRow("five fields keep four")
            << QByteArray("a|http://b/|c|d|e\r\n") << QStringList{"a|http://b/|c|d"} << QStringList() << 0;
        QTest::newRow("three fields, empty remark")
            << QByteArray("a|http://b/|c\r\n") << QStringList{"a|http://b/|c|"} << QStringList() << 0;
        QTest::newRow("addresses without a scheme are pages")
            << QByteArray("旧|www.baidu.com|类|\r\n本机|localhost:8080/x|类|\r\n")
            << QStringList{"旧|www.baidu.com|类|", "本机|localhost:8080/x|类|"} << QStringList() << 0;
        // What "添加" refuses is left out and counted, with its line; empty lines are no lines.
        QTest::newRow("short, empty and junk lines")
            << QByteArray("\r\na|http://b/\r\nonly\r\n\r\n|||\r\n名||类|\r\n名|http://b/"
                          "||\r\n脚本|javascript:go()|类|\r\n")
            << QStringList()
            << QStringList{"2:少于三项", "3:少于三项", "5:缺少网站名", "6:缺少网址", "7:缺少分类"} << 1;
    }

    void parseLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, skipped);
        QFETCH(int, notPages);
        // Works on bytes alone, with no window or database, so a failure here points at the
        // parsing itself.
        const BookmarkTextFile::Read read = BookmarkTextFile::Parse(bytes);
        QStringList parsed;
        for (const BookmarkTextFile::Line& line : read.lines)
            parsed.append(line.name + u'|' + line.address + u'|' + line.category + u'|' + line.remark);
        QCOMPARE(parsed, lines);
        QStringList left;
        // Number and reason are joined into one text, such as "2:少于三项", so that a mismatch shows
        // both when the lists are compared.
        for (const BookmarkTextFile::Skipped& line : read.skipped)
            left.append(QString::number(line.number) + u':' + line.why);
        QCOMPARE(left, skipped);
        QCOMPARE(read.notPages, notPages);
    }
};

// Makes the QApplication that the widgets and the event filters need before running the tests. The
// class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TransferTest)
#include "TransferTest.moc"
