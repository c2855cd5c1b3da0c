/*
 * Runs qavex's file-writing calls under a byte limit given to SucceedsOnFullDisk and checks that
 * they report failure and leave the directory as it was. Each case works in its own QTemporaryDir.
 * Where an old file exists, its bytes are read before the failing call and compared afterwards.
 * The directory listing is checked as well, because a left-over temporary file would not show in
 * that comparison.
 */
#include "FullDisk.h"
#include "DatabaseFile.h"
#include "IniFile.h"
#include "Requirement.h"
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// Every file qavex writes fails as a whole on a full disk, says so, and keeps the old file.
class FullDiskTest : public QObject {
    Q_OBJECT

private slots:
    void settingsKeepTheOldFile()
    {
        QTemporaryDir dir;
        const IniFile settings(dir.filePath(QStringLiteral("qavex.ini")));
        QVERIFY(settings.Write(QStringLiteral("外观"), QStringLiteral("宽度"), QStringLiteral("800")));
        const QByteArray before = ReadBytes(settings.Path());
        // The limit is 16 bytes more than the old file holds, so a rewrite of the old content
        // would fit but the 4000-character value cannot.
        QVERIFY(!SucceedsOnFullDisk(before.size() + 16, [&] {
            return settings.Write(QStringLiteral("记录"), QStringLiteral("IE地址"), QString(4000, u'x'));
        }));
        QCOMPARE(ReadBytes(settings.Path()), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"qavex.ini"});
        // With room, the same write goes through.
        QVERIFY(SucceedsOnFullDisk(1 << 20, [&] {
            return settings.Write(QStringLiteral("记录"), QStringLiteral("IE地址"), QString(4000, u'x'));
        }));
    }

    void exportKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("书签.txt"));
        // An old file has to be in place first; otherwise the case would show only that nothing
        // was created.
        QVERIFY(WriteFileSafely(path, QByteArrayLiteral("旧的|http://old.example/|分类|\r\n")));
        const QByteArray before = ReadBytes(path);
        QVERIFY(!SucceedsOnFullDisk(64, [&] { return WriteFileSafely(path, QByteArray(100000, 'a')); }));
        QCOMPARE(ReadBytes(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }

    void databaseIsMadeWholeOrNotAtAll()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qavex.mdb"));
        // No file existed here, so failing as a whole means an empty directory, not a partly built
        // database of up to 8192 bytes.
        QVERIFY(!SucceedsOnFullDisk(8192, [&] { return CreateDatabaseFile(path); }));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void migrationKeepsTheOldFile()
    {
        const QString fixture = QStringLiteral(QAVEX_SHARED_DIR "/fixtures/legacy/qavex.mdb");
        QAVEX_REQUIRE(QFile::exists(fixture),
                      QStringLiteral("the legacy fixtures are not beside the project"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("qavex.mdb"));
        QVERIFY(QFile::copy(fixture, path));
        const QByteArray before = ReadBytes(path);
        // The conversion returns its result as an optional, which has_value() turns into the
        // success flag the limit helper works with. The fixture was copied first, so the shared
        // original is not touched.
        QVERIFY(!SucceedsOnFullDisk(16384, [&] { return MigrateJetDatabase(path).has_value(); }));
        QCOMPARE(ReadBytes(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"qavex.mdb"});
    }
};

QTEST_GUILESS_MAIN(FullDiskTest)
#include "FullDiskTest.moc"
