/*
 * Checks that text put into a page's JSON data element can neither end that element nor start
 * markup, yet parses back unchanged. Each data row supplies one awkward name, which is wrapped in
 * a small JSON object and filled into the template. The element's bytes are then cut out of the
 * page and checked raw for forbidden characters and decoded for equality.
 */
#include "page/PageTemplate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// The data a page takes stands inside a <script> element: no text a plug-in names may close it or
// start markup, and the page reads the text back unchanged.
class TestPageTemplate : public QObject {
    Q_OBJECT
private slots:
    void namesStayInsideTheDataElement_data();
    void namesStayInsideTheDataElement();
};

void TestPageTemplate::namesStayInsideTheDataElement_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("a closing script tag") << QStringLiteral("</script><script>boom()</script>");
    QTest::newRow("a comment opening") << QStringLiteral("<!-- <script>");
    QTest::newRow("an entity") << QStringLiteral("&lt;b&gt; & <b>");
    // The literal is split because b and c are hex digits and would otherwise be read as part of
    // the escape before them.
    QTest::newRow("line separators") << QString::fromUtf8("a\xe2\x80\xa8"
                                                          "b\xe2\x80\xa9"
                                                          "c");
}

void TestPageTemplate::namesStayInsideTheDataElement() {
    QFETCH(QString, name);
    const QJsonObject data{{"rows", QJsonArray{QJsonObject{{"name", name}}}}};
    const Result<QByteArray> page = PageTemplate::fill(data);
    QVERIFY2(page.ok(), qPrintable(page.message()));
    const QByteArray start = QByteArrayLiteral("<script type=\"application/json\" id=\"oxl-data\">");
    const int from = page.value().indexOf(start);
    QVERIFY(from >= 0);
    // A name that leaked a closing tag would end this slice early, and the truncated JSON would
    // then fail the comparison below.
    const int to = page.value().indexOf("</script>", from);
    const QByteArray inside = page.value().mid(from + start.size(), to - from - start.size());
    for (const char c : {'<', '>', '&'})
        QVERIFY2(!inside.contains(c), inside.constData());
    QVERIFY(!inside.contains("\xe2\x80\xa8") && !inside.contains("\xe2\x80\xa9"));
    QCOMPARE(QJsonDocument::fromJson(inside).object(), data);
}

QTEST_GUILESS_MAIN(TestPageTemplate)
#include "tst_pagetemplate.moc"
