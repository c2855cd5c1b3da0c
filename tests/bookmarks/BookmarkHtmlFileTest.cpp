/*
 * Checks bookmark HTML in both directions: text to links through Parse and BookmarkHtmlReader,
 * links to text through Format and BookmarkHtmlWriter, and both together through the window's
 * export and import commands. Results are flattened by Rows, so a whole list compares in one step
 * and a wrong folder or remark shows as plain text. The large cases depend on their byte counts:
 * they must pass 1 MiB, or no link would lie across two reads. The round-trip cases compare order
 * only where the writer's grouping by folder makes it predictable, and sort both sides otherwise.
 */
#include "BookmarkHtmlFile.h"
#include "BookmarkHtmlReader.h"
#include "BookmarkHtmlWriter.h"
#include "Collection.h"
#include "FullDisk.h"
#include "Requirement.h"
#include "WindowProbes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList Rows(const QList<BookmarkTextFile::Line>& lines)
{
    QStringList rows;
    for (const BookmarkTextFile::Line& line : lines)
        rows.append(line.name + u'|' + line.address + u'|' + line.category + u'|' + line.remark);
    return rows;
}

// Stops before the first <DL>, so each case opens its own outermost list. The declared charset is
// what the Chinese text in the appended literals is decoded by.
const QByteArray Head = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                        "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n";

} // namespace

class BookmarkHtmlFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_files;

private slots:
    // A file larger than one read: links across the seams between reads stay whole, the declared
    // charset holds for every part, folders and remarks go on across them.
    void aFileLargerThanOneReadParsesWhole()
    {
        QString html =
            QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" "
                           "CONTENT=\"text/html; charset=GBK\">\n<DL><p>\n<DT><H3>外层</H3>\n<DL><p>\n");
        const int count = 30000;
        for (int i = 0; i < count; ++i) {
            html += QStringLiteral("<DT><A HREF=\"https://站%1.cn/\">网站 <b>%1</b></A>\n").arg(i);
            // Only even entries carry a remark, so one that leaked onto the next link would show
            // at an odd entry.
            if (i % 2 == 0)
                html += QStringLiteral("<DD>备注%1\n").arg(i);
        }
        // This link follows the end of the 外层 list. If the folder were still open after the seams,
        // the link would come back under 外层 and not under the default category checked at the end.
        html += QStringLiteral("</DL><p>\n<DT><A HREF=\"https://末.cn/\">末</A>\n</DL><p>\n");
        // GB18030 extends GBK, so these bytes are valid under the GBK name the file declares.
        QStringEncoder gbk("GB18030");
        const QByteArray bytes = gbk(html);
        // Guards the premise: an entry takes about 63 bytes, some 1.9 million in all. With a
        // smaller count the file could fit in one read and the test would pass without crossing a
        // seam.
        QVERIFY(bytes.size() > 1024 * 1024);

        const BookmarkHtmlFile::Contents contents = BookmarkHtmlFile::Parse(bytes);
        // The numbered links and the one after the folder. A mismatch returns here, which keeps
        // the indexing below in range.
        QCOMPARE(contents.lines.size(), count + 1);
        for (int i = 0; i < count; ++i) {
            const BookmarkTextFile::Line& line = contents.lines[i];
            const QString expected = QStringLiteral("网站 %1|https://站%1.cn/|外层|").arg(i) +
                                     (i % 2 == 0 ? QStringLiteral("备注%1").arg(i) : QString());
            QCOMPARE(line.name + u'|' + line.address + u'|' + line.category + u'|' + line.remark, expected);
        }
        QCOMPARE(contents.lines.last().category, QStringLiteral("导入的书签"));
    }

    // The links come out as the file is read, not at its end: a read that ends inside an address
    // must not make the parser wait for the rest of the file (it held a million links at once).
    void linksComeOutAsTheFileIsRead()
    {
        QByteArray html = Head + "<DL><p>\n";
        int straddling = 0;
        for (int i = 0; i < 60000; ++i) {
            // One address long enough to hold the seam between the first two reads.
            const bool seam = straddling == 0 && html.size() > 1024 * 1024 - 100;
            // An ordinary entry is 47 bytes here, so the long one starts between 1,048,477 and
            // 1,048,523. Its address runs more than 300 bytes on, past 1,048,576. Zero can mean
            // "not found yet" because entry 0 is far too early to be the seam.
            if (seam)
                straddling = i;
            html += "<DT><A HREF=\"https://site" + QByteArray::number(i) + ".cn/" +
                    QByteArray(seam ? 300 : 0, 'x') + "\">站点</A>\n";
        }
        html += "</DL><p>\n";
        // The buffer reads html in place, so html must stay alive and unchanged until the reader
        // is finished.
        QBuffer device(&html);
        QVERIFY(device.open(QIODevice::ReadOnly));
        BookmarkHtmlReader reader(device);
        BookmarkTextFile::Line line;
        int beforeTheEnd = 0;
        int all = 0;
        while (reader.Next(line)) {
            ++all;
            // Counts a link only if input was still unread when it came out. A parser stalled at
            // the long address would stop counting near straddling; the margin of 1000 demands
            // links from beyond it.
            if (reader.Done() < reader.Total())
                ++beforeTheEnd;
        }
        QCOMPARE(all, 60000);
        QVERIFY2(beforeTheEnd > straddling + 1000, qPrintable(QString::number(beforeTheEnd)));
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("notPages");
        // The toolbar folder adds no level to the path, so 甲站 falls into the default category and
        // 邮箱 becomes 工作/邮箱. 乙站 stands after the end of 邮箱's list and must be back in 工作.
        QTest::newRow("nested folders below the toolbar, a description")
            << Head + "<DL><p>\n"
                      "<DT><H3 ADD_DATE=\"1\" PERSONAL_TOOLBAR_FOLDER=\"true\">书签栏</H3>\n"
                      "<DL><p>\n"
                      "  <DT><A HREF=\"https://a.cn/\" ADD_DATE=\"1\">甲站</A>\n"
                      "  <DD>第一行说明\n"
                      "  <DT><H3>工作</H3>\n"
                      "  <DL><p>\n"
                      "    <DT><H3>邮箱</H3>\n"
                      "    <DL><p>\n"
                      "      <DT><A HREF=\"https://mail.cn/\">邮件</A>\n"
                      "    </DL><p>\n"
                      "    <DT><A HREF=\"https://b.cn/\">乙站</A>\n"
                      "    <DD>乙的说明\n"
                      "  </DL><p>\n"
                      "</DL><p>\n"
                      "<DT><A HREF=\"https://c.cn/\">在外面</A>\n"
                      "</DL><p>\n"
            << QStringList{"甲站|https://a.cn/|导入的书签|第一行说明", "邮件|https://mail.cn/|工作/邮箱|",
                           "乙站|https://b.cn/|工作|乙的说明", "在外面|https://c.cn/|导入的书签|"}
            << 0;
        // Decimal 20013 and hexadecimal 6587 are 中 and 文. The plain space and the &nbsp; after
        // them fold into one space, and the &amp; in the address is decoded as it is in text.
        QTest::newRow("entities and character references")
            << Head +
                   "<DL><p><DT><H3>R&amp;D &lt;内部&gt;</H3><DL><p>"
                   "<DT><A HREF=\"https://x.cn/?a=1&amp;b=2\">&quot;引号&quot; &#20013;&#x6587; &nbsp;站</A>"
                   "<DD>a &lt; b &amp;&amp; c</DL></DL>"
            << QStringList{QStringLiteral("\"引号\" 中文 站|https://x.cn/?a=1&b=2|R&D <内部>|a < b && c")}
            << 0;
        // The three counted are the javascript: link, the place: link and the <A> with no HREF at
        // all; ftp: and file: addresses are kept.
        QTest::newRow("addresses that are not pages are left out and counted")
            << Head + "<DL><p><DT><A HREF=\"javascript:alert(1)\">脚本</A>"
                      "<DT><A HREF=\"place:sort=8\">最近</A><DT><A>无地址</A>"
                      "<DT><A HREF=\"ftp://f.cn/\">文件</A><DT><A HREF=\"file:///home/a.html\">本地</A></DL>"
            << QStringList{"文件|ftp://f.cn/|导入的书签|", "本地|file:///home/a.html|导入的书签|"} << 3;
        // Such a folder drops out of the path: 新闻 inside Other bookmarks is just 新闻, and a link
        // directly in 其他书签 gets the default category.
        QTest::newRow("the other browsers' top folders by name")
            << Head + "<DL><p><DT><H3>Other bookmarks</H3><DL><p><DT><H3>新闻</H3><DL><p>"
                      "<DT><A HREF=\"https://n.cn/\">新闻站</A></DL></DL>"
                      "<DT><H3>其他书签</H3><DL><p><DT><A HREF=\"https://o.cn/\">其他</A></DL></DL>"
            << QStringList{"新闻站|https://n.cn/|新闻|", "其他|https://o.cn/|导入的书签|"} << 0;
        // An open <H3> ends at the next <DL>, an open link at the next <DT>, and the last link at
        // the end of the input.
        QTest::newRow("unclosed tags and a cut file: what is readable")
            << Head + "<DL><p><DT><H3>断<DL><p><DT><A HREF=\"https://u.cn/\">未闭合<DT><A "
                      "HREF=\"https://v.cn/\">被截"
            << QStringList{"未闭合|https://u.cn/|断|", "被截|https://v.cn/|断|"} << 0;
        // The length is passed because the data starts with a NUL, where a plain C string would
        // end and leave this the same as the empty case.
        QTest::newRow("not a bookmark file")
            << QByteArray("\x00\x01\xff garbage <<<>>>", 17) << QStringList{} << 0;
        QTest::newRow("empty") << QByteArray() << QStringList{} << 0;
    }

    // The count is compared as well as the rows, so an address dropped without being counted fails
    // too.
    void parse()
    {
        QFETCH(QByteArray, html);
        const BookmarkHtmlFile::Contents contents = BookmarkHtmlFile::Parse(html);
        QTEST(Rows(contents.lines), "rows");
        QTEST(contents.notPages, "notPages");
    }

    // The last character of the name lies outside the Basic Multilingual Plane: four bytes in
    // GB18030 and a surrogate pair in the QString, so both halves have to survive decoding.
    void declaredCharsetIsRead()
    {
        const QString text = QStringLiteral(
            "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
            "charset=GB18030\">\n<DL><p><DT><H3>软件下载</H3><DL><p><DT><A "
            "HREF=\"https://g.cn/\">国标码𠀀</A></DL></DL>");
        QStringEncoder gb18030("GB18030");
        const BookmarkHtmlFile::Contents contents = BookmarkHtmlFile::Parse(gb18030.encode(text));
        QCOMPARE(Rows(contents.lines), QStringList{QStringLiteral("国标码𠀀|https://g.cn/|软件下载|")});
    }

    void formatThenParseLosesNothing()
    {
        // Each field of the first line but the category holds markup characters. Its remark
        // contains a literal &amp; that must not come back as a bare ampersand, so the ampersand
        // itself has to be escaped.
        const QList<BookmarkTextFile::Line> lines = {
            {QStringLiteral("<b>名</b> & \"引\""), QStringLiteral("https://a.cn/?x=1&y=\"2\""),
             QStringLiteral("工作/邮箱"), QStringLiteral("说明 <i>&amp;</i>")},
            {QStringLiteral("二"), QStringLiteral("https://b.cn/"), QStringLiteral("软件下载"), {}},
            {QStringLiteral("三"), QStringLiteral("https://c.cn/"), QStringLiteral("工作/邮箱"),
             QStringLiteral("x")},
            // Characters of one, two, three and four bytes in UTF-8.
            {QStringLiteral("a é ÿ Ā 名 € \uFFFD > 𠀀 😀 &"), QStringLiteral("https://d.cn/é"),
             QStringLiteral("软件下载"), QStringLiteral("ÿ𠀀<")},
        };
        const QByteArray html = BookmarkHtmlFile::Format(lines);
        QVERIFY(html.startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>"));
        QVERIFY(html.contains("charset=UTF-8"));
        // One folder per category, nested as the path says: the third line joins the first's.
        QCOMPARE(html.count("<H3 "), 3);
        // The slash must become nesting; a single folder titled with the whole path would still
        // parse to the same category.
        QVERIFY(!html.contains("工作/邮箱"));
        QCOMPARE(Rows(BookmarkHtmlFile::Parse(html).lines), Rows({lines[0], lines[2], lines[1], lines[3]}));
    }

    // Links read in the order stored, folders interleaved: past the memory budget they wait in a
    // temporary file and come out the same as when held, each folder's in its order, with nothing
    // left beside the output; a disk that takes no more fails the writing.
    void linksWaitingInAFileComeOutInTheirFolders()
    {
        QStringList categories{QStringLiteral("甲"), QStringLiteral("乙/丙"), QStringLiteral("乙")};
        QList<BookmarkTextFile::Line> lines;
        for (int i = 0; i < 3000; ++i)
            lines.append({QStringLiteral("站%1 <&>").arg(i),
                          QStringLiteral("https://s%1.cn/?a=1&b=\"2\"").arg(i), categories[i % 3],
                          i % 2 ? QStringLiteral("备注%1").arg(i) : QString()});
        // Its category is not in the list given to the writer. Add still accepts it, Misplaced
        // counts it, and it is absent from the rows expected at the end.
        lines.append(
            {QStringLiteral("未列出"), QStringLiteral("https://x.cn/"), QStringLiteral("后来的"), {}});
        QTemporaryDir spill;
        // Returns the finished HTML, or an empty array when Add or Finish fails or the misplaced
        // count is not 1, so callers need only test for emptiness.
        const auto write = [&](qsizetype budget) {
            QByteArray html;
            int parts = 0;
            BookmarkHtmlWriter writer(
                categories,
                [&](const QByteArray& part) {
                    html += part;
                    ++parts;
                    return true;
                },
                spill.path(), budget);
            for (const BookmarkTextFile::Line& line : lines)
                if (!writer.Add(line))
                    return QByteArray();
            if (!writer.Finish() || writer.Misplaced() != 1)
                return QByteArray();
            return html;
        };
        const QByteArray held = write(std::numeric_limits<qsizetype>::max());
        const QByteArray waited = write(1000);
        // Without this, two runs that both failed would compare equal as empty arrays.
        QVERIFY(!held.isEmpty());
        QCOMPARE(waited, held);
        // Hidden entries are listed too, so a leftover temporary file with a dotted name is also
        // caught.
        QVERIFY(
            QDir(spill.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
        // The HTML is gathered in memory, so a full disk can only be felt through the links
        // waiting in their file.
        QVERIFY(!SucceedsOnFullDisk(4096, [&] { return !write(1000).isEmpty(); }));
        QStringList expected;
        // 乙 is listed after 乙/丙, yet its own links come first: they stand in the outer folder
        // before the nested one.
        for (int first : {0, 2, 1})
            for (int i = first; i < 3000; i += 3)
                expected.append(Rows({lines[i]}));
        QCOMPARE(Rows(BookmarkHtmlFile::Parse(waited).lines), expected);
    }

    void categoryNamesComeBackAsTheyWere_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("flattened");
        // In files from elsewhere the parser drops names like 其他书签 from the path and folds runs of
        // spaces. Written by Format, the same names must come back unchanged.
        for (const char* name :
             {"其他书签", "书签栏", "Bookmarks bar", "Other Bookmarks", "外层/内层", "外层/内层/最里层",
              "导入的书签", "两  空格", " 前后 ", "制\t表", "外层/ 内 "})
            QTest::newRow(name) << QString::fromUtf8(name) << 0;
        // Deeper than browsers nest: written flat below, in time and memory linear in the depth.
        QTest::newRow("64 levels") << QStringLiteral("d/").repeated(63) + u'd' << 0;
        // 64 repeats and the final d make 65 levels, the first depth that Format reports as
        // flattened.
        QTest::newRow("65 levels") << QStringLiteral("d/").repeated(64) + u'd' << 1;
        QTest::newRow("60,000 levels") << QStringLiteral("d/").repeated(59999) + u'd' << 1;
    }

    // A category named like a browser's own top folder, or made from nested folders, is read back
    // as it was written, beside a category of the same outer folder.
    void categoryNamesComeBackAsTheyWere()
    {
        QFETCH(QString, category);
        QFETCH(int, flattened);
        const QList<BookmarkTextFile::Line> lines = {
            {QStringLiteral("一"), QStringLiteral("https://a.cn/"), category, {}},
            {QStringLiteral("二"), QStringLiteral("https://b.cn/"), QStringLiteral("外层"), {}},
            // Typed into 添加 without a scheme: kept too.
            {QStringLiteral("三"), QStringLiteral("www.baidu.com"), QStringLiteral("外层"), {}},
        };
        int written = 0;
        const QByteArray html = BookmarkHtmlFile::Format(lines, &written);
        QCOMPARE(written, flattened);
        // Bounds the nesting even for 60,000 levels. The two extra fit the outermost list and the
        // 外层 folder beside the deep one.
        QVERIFY(html.count("<DL>") <= BookmarkHtmlFile::DeepestFolder + 2);
        QStringList read = Rows(BookmarkHtmlFile::Parse(html).lines);
        QStringList stored = Rows(lines);
        // Format groups links by folder, so 二 and 三 can change places with the first line; only
        // the content has to match.
        read.sort();
        stored.sort();
        QCOMPARE(read, stored);
    }

    // Exported from the window, the file reads the same through an HTML parser that is not ours.
    void exportReadsTheSameElsewhere()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        Collection c;
        c.Seed({QStringLiteral("工作")}, {{QStringLiteral("邮箱 & 日历"),
                                           QStringLiteral("https://mail.cn/?a=1&b=2"),
                                           QStringLiteral("工作"),
                                           QStringLiteral("公司 <内部>"),
                                           {}},
                                          {QStringLiteral("日报"),
                                           QStringLiteral("https://daily.cn/"),
                                           QStringLiteral("新闻/国内"),
                                           {},
                                           {}}});
        MainWindow& w = c.Start();
        const QString file = m_files.filePath(QStringLiteral("out.html"));
        c.services.fileAnswers.enqueue(file);
        Choose(w, QStringLiteral("导出数据"));
        QCOMPARE(c.services.fileFilters.last(),
                 QStringLiteral("文本文件(*.txt)|*.txt|网页书签文件(*.html)|*.html"));
        QCOMPARE(c.services.messages.last().text, QStringLiteral("已导出 2 个网址"));

        // Back into an empty collection through the import.
        Collection back;
        MainWindow& again = back.Start();
        back.services.messageAnswers.enqueue(MessageAnswer::Yes);
        // A new collection starts with a bookmark of its own, which would otherwise appear in the
        // query below.
        Choose(again, QStringLiteral("清空数据"));
        back.services.fileAnswers.enqueue(file);
        Choose(again, QStringLiteral("导入数据"));
        QCOMPARE(back.services.messages.last().text, QStringLiteral("已导入 2 个网址"));
        QCOMPARE(
            back.Select(QStringLiteral("select 名称||'|'||地址||'|'||分类||'|'||备注 from 网址 order by ID")),
            (QStringList{"邮箱 & 日历|https://mail.cn/?a=1&b=2|工作|公司 <内部>",
                         "日报|https://daily.cn/|新闻/国内|"}));

        // Asked for only now, so the export and the import above are checked even where Python is
        // absent.
        QAVEX_REQUIRE(!python.isEmpty(), QStringLiteral("python3 is not installed"));
        QProcess reader;
        reader.start(python, {QStringLiteral(QAVEX_TEST_TOOLS "/read_bookmark_html.py"), file});
        // Also false when the process never started, so the exit code is read only from a run that
        // ended.
        QVERIFY(reader.waitForFinished(10000));
        QCOMPARE(reader.exitCode(), 0);
        // Each line is folder path, address, name and remark between tabs. 日报 has no remark, so
        // its line ends in a tab; skipping empty parts removes only the piece after the last
        // newline.
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{"工作\thttps://mail.cn/?a=1&b=2\t邮箱 & 日历\t公司 <内部>",
                              "新闻/国内\thttps://daily.cn/\t日报\t"}));
    }
};

// The export case opens real windows, so a full QApplication is needed.
QTEST_MAIN(BookmarkHtmlFileTest)
#include "BookmarkHtmlFileTest.moc"
