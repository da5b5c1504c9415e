/*
 * Checks both directions of the list format on bytes in memory: serialize turns entry pointers
 * into the exact text, and parse turns a document into a status, the entries read and a flag for
 * foreign nodes. A test with a _data partner runs once for each row of the table that the partner
 * fills, and fetches the columns by name. Exact-text tests pin the writer and hand-written
 * documents pin the reader, while the round trip joins the two. The tests share no state and need
 * no files or widgets, so their order does not matter.
 */
#include "vstlist/OxlListFile.h"

#include <QtTest>

// Lets Status values travel through QVariant, which the table of judgesTheDocument needs for its
// status column. The macro must stand at global scope and come before the first use of the type in
// addColumn.
Q_DECLARE_METATYPE(OxlListFile::Status)

namespace {

// Returns the entry by value, so a test that passes addresses to serialize has to keep its entries
// in named variables or in a list until the call is done.
FxHeaderStruct entry(const QString& name, const QString& id, int version, int params, bool chunk,
                     const QString& path) {
    FxHeaderStruct e;
    e.name = name;
    e.fxId = id;
    e.fxVersion = version;
    e.numParams = params;
    e.isChunk = chunk;
    e.fxPath = path;
    return e;
}

// Frames the attributes just as serialize lays out a list with one entry: a one-space indent, one
// line for the entry and a final line feed. The argument must not start or end with a space,
// because the separator and the closing slash are added directly around it.
QByteArray oneEntryList(const QByteArray& attributes) {
    return "<oxl_vst_list>\n <vst " + attributes + "/>\n</oxl_vst_list>\n";
}

} // namespace

// The list file's bytes: the exact text written, and what the reader takes from any document.
class TestOxlListFile : public QObject {
    Q_OBJECT
private slots:
    // The comparison is byte for byte, so it fixes the attribute order, the indent, chunk as 0 or
    // 1, and an empty path written as an empty attribute instead of being left out. Changing any
    // of these fails here even where parse would still read the result.
    void writesTheDocumentedLayout() {
        FxHeaderStruct pad = entry("Warm Pad", "WmPd", 1200, 24, false, "");
        FxHeaderStruct drums =
            entry("Drum Box", "DrBx", 3, 128, true, "C:/Program Files/Steinberg/Vstplugins/DrumBox.dll");
        const QByteArray expected =
            "<oxl_vst_list>\n"
            " <vst name=\"Warm Pad\" fx_id=\"WmPd\" fx_version=\"1200\" nb_param=\"24\" chunk=\"0\" "
            "fx_path=\"\"/>\n"
            " <vst name=\"Drum Box\" fx_id=\"DrBx\" fx_version=\"3\" nb_param=\"128\" chunk=\"1\" "
            "fx_path=\"C:/Program Files/Steinberg/Vstplugins/DrumBox.dll\"/>\n"
            "</oxl_vst_list>\n";
        QCOMPARE(OxlListFile::serialize({&pad, &drums}), expected);
    }

    // With nothing to write, the root collapses into one self-closing tag. A null pointer is
    // skipped, so a list that holds only a null gives the same bytes as an empty list.
    void writesAnEmptyListAsOneTag() {
        QCOMPARE(OxlListFile::serialize({}), QByteArray("<oxl_vst_list/>\n"));
        QCOMPARE(OxlListFile::serialize({nullptr}), QByteArray("<oxl_vst_list/>\n"));
    }

    // The sign has to survive in both number fields: -7 and -1 are written as they are, neither
    // clamped to 0 nor turned into a large unsigned number.
    void writesNegativeNumbers() {
        FxHeaderStruct e = entry("N", "NEGS", -7, -1, false, "");
        QCOMPARE(OxlListFile::serialize({&e}),
                 oneEntryList("name=\"N\" fx_id=\"NEGS\" fx_version=\"-7\" nb_param=\"-1\" chunk=\"0\" "
                              "fx_path=\"\""));
    }

    void escapesAttributeValues_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("plain") << QString("Synth 1") << QByteArray("Synth 1");
        QTest::newRow("ampersand") << QString("Bass & Drums") << QByteArray("Bass &amp; Drums");
        QTest::newRow("less-than") << QString("a<b") << QByteArray("a&lt;b");
        QTest::newRow("quote") << QString("The \"One\"") << QByteArray("The &quot;One&quot;");
        // Values stand between double quotes, so an apostrophe cannot end them and stays as it is.
        QTest::newRow("apostrophe") << QString("It's") << QByteArray("It's");
        QTest::newRow("greater-than kept") << QString("a>b") << QByteArray("a>b");
        // XML forbids the sequence ]]> in ordinary text, so the last character is escaped when it
        // follows two brackets, while the row above keeps it when it stands alone.
        QTest::newRow("greater-than after ]]") << QString("x]]>y") << QByteArray("x]]&gt;y");
        // An XML reader turns a raw tab or line end inside an attribute into a space. Written as
        // character references, as in this row and the next two, they come back unchanged.
        QTest::newRow("tab") << QString("a\tb") << QByteArray("a&#9;b");
        QTest::newRow("line feed") << QString("a\nb") << QByteArray("a&#10;b");
        QTest::newRow("carriage return") << QString("a\rb") << QByteArray("a&#13;b");
        QTest::newRow("other control") << QString(QChar(0x1)) << QByteArray("&#1;");
        // Text outside ASCII goes out as raw UTF-8 and not as references. The next row does the
        // same for a character that takes two UTF-16 units in a QString and four bytes in the
        // file.
        QTest::newRow("non-ASCII") << QString::fromUtf8("Réverbe \xe2\x99\xab")
                                   << QByteArray("R\xc3\xa9verbe \xe2\x99\xab");
        QTest::newRow("outside BMP") << QString::fromUtf8("\xf0\x9d\x84\x9e")
                                     << QByteArray("\xf0\x9d\x84\x9e");
        // Text that already looks like an entity gets no special treatment: its ampersand is
        // escaped again, so reading gives back the same five characters.
        QTest::newRow("existing entity text") << QString("&amp;") << QByteArray("&amp;amp;");
    }

    // The value is used as both name and path, so the two attributes have to be escaped alike.
    void escapesAttributeValues() {
        QFETCH(QString, value);
        QFETCH(QByteArray, written);
        FxHeaderStruct e = entry(value, "ABCD", 1, 2, false, value);
        QCOMPARE(OxlListFile::serialize({&e}),
                 oneEntryList("name=\"" + written +
                              "\" fx_id=\"ABCD\" fx_version=\"1\" nb_param=\"2\" chunk=\"0\" fx_path=\"" +
                              written + "\""));
    }

    void roundTripsTrickyTexts() {
        // The values gather what a reader could alter: markup characters, mixed line ends, text
        // outside ASCII, leading and trailing blanks that must not be trimmed, and an entry whose
        // texts are all empty.
        const QList<FxHeaderStruct> originals = {
            entry("Bass & \"Drums\" <x>", "A&\"<", 5, 10, true, "/opt/vst/Bass & Co/it's.so"),
            entry("tab\there\nline\r\ncrlf\rcr", "\t\n\r ", -3, 0, false,
                  QString::fromUtf8("C:\\Plug-ins\\été.dll")),
            entry(QString::fromUtf8("Écho ÿ ü 日本 \xf0\x9d\x84\x9e"), QString::fromUtf8("Ünï"), 0, 1, true,
                  QString::fromUtf8("/home/zoé/vst/日本.so")),
            entry("  spaced  ", " ", 1, 1, false, "  "),
            entry("", "", 0, 0, false, ""),
        };
        QList<FxHeaderStruct*> pointers;
        // The loop takes non-const references, which detaches this list from originals. The
        // pointers therefore lead into copies, which must stay unchanged and in scope until
        // serialize returns.
        QList<FxHeaderStruct> copies = originals;
        for (FxHeaderStruct& e : copies)
            pointers.append(&e);
        const QByteArray bytes = OxlListFile::serialize(pointers);

        const OxlListFile::ParseResult result = OxlListFile::parse(bytes);
        QCOMPARE(result.status, OxlListFile::Status::Ok);
        // The line breaks and indents that serialize puts between entries must not count as
        // foreign.
        QVERIFY(!result.foreignNodes);
        // A failed QCOMPARE leaves the function, so this check also keeps the loop from indexing
        // past a shorter result.
        QCOMPARE(result.entries.size(), originals.size());
        for (int i = 0; i < originals.size(); ++i) {
            QCOMPARE(result.entries[i].name, originals[i].name);
            QCOMPARE(result.entries[i].fxId, originals[i].fxId);
            QCOMPARE(result.entries[i].fxVersion, originals[i].fxVersion);
            QCOMPARE(result.entries[i].numParams, originals[i].numParams);
            QCOMPARE(result.entries[i].isChunk, originals[i].isChunk);
            QCOMPARE(result.entries[i].fxPath, originals[i].fxPath);
        }
    }

    // The rows cover three outcomes: bytes that are not one complete XML document, a complete
    // document with another root, and an accepted list. Only an accepted list yields entries.
    void judgesTheDocument_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<OxlListFile::Status>("status");
        QTest::addColumn<int>("entries");
        QTest::newRow("empty file") << QByteArray() << OxlListFile::Status::NotWellFormed << 0;
        // A whole entry stands before the cut, yet the expected count is 0: entries met before a
        // syntax error are not handed out.
        QTest::newRow("truncated") << QByteArray("<oxl_vst_list>\n <vst name=\"A\"/>\n</oxl_vst")
                                   << OxlListFile::Status::NotWellFormed << 0;
        QTest::newRow("unclosed attribute") << QByteArray("<oxl_vst_list><vst name=\"A/></oxl_vst_list>")
                                            << OxlListFile::Status::NotWellFormed << 0;
        QTest::newRow("plain text") << QByteArray("Warm Pad,WmPd,1200") << OxlListFile::Status::NotWellFormed
                                    << 0;
        QTest::newRow("two roots") << QByteArray("<oxl_vst_list/><oxl_vst_list/>")
                                   << OxlListFile::Status::NotWellFormed << 0;
        // The root name is compared with regard to case. This document is well formed, so it ends
        // as WrongRoot and not as NotWellFormed, and its entry is not read.
        QTest::newRow("capital root") << QByteArray("<OXL_VST_LIST>\n <vst name=\"A\"/>\n</OXL_VST_LIST>\n")
                                      << OxlListFile::Status::WrongRoot << 0;
        QTest::newRow("mixed-case root")
            << QByteArray("<Oxl_Vst_List/>") << OxlListFile::Status::WrongRoot << 0;
        QTest::newRow("other root") << QByteArray("<vst name=\"A\"/>") << OxlListFile::Status::WrongRoot << 0;
        QTest::newRow("empty root") << QByteArray("<oxl_vst_list/>\n") << OxlListFile::Status::Ok << 0;
        QTest::newRow("with declaration")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oxl_vst_list>\n <vst name=\"A\"/>\n"
                          "</oxl_vst_list>\n")
            << OxlListFile::Status::Ok << 1;
        QTest::newRow("duplicates kept")
            << QByteArray("<oxl_vst_list><vst name=\"A\"/><vst name=\"A\"/></oxl_vst_list>")
            << OxlListFile::Status::Ok << 2;
    }

    void judgesTheDocument() {
        QFETCH(QByteArray, bytes);
        QFETCH(OxlListFile::Status, status);
        QFETCH(int, entries);
        const OxlListFile::ParseResult result = OxlListFile::parse(bytes);
        QCOMPARE(result.status, status);
        QCOMPARE(result.entries.size(), entries);
        // Holds for refused documents as well: a syntax error or a wrong root is told by the
        // status alone, not by this flag.
        QVERIFY(!result.foreignNodes);
    }

    // Each row is placed inside a valid root. Blank text between entries is accepted silently; the
    // other strangers between them raise the flag, but reading goes on, so B is still found after
    // them.
    void marksForeignNodes_data() {
        QTest::addColumn<QByteArray>("inside");
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<QStringList>("names");
        const QByteArray a = "<vst name=\"A\"/>";
        const QByteArray b = "<vst name=\"B\"/>";
        QTest::newRow("blank text only") << a + "\n  \t\n" + b << false << QStringList{"A", "B"};
        QTest::newRow("comment") << a + "<!-- note -->" + b << true << QStringList{"A", "B"};
        QTest::newRow("text") << a + " words " + b << true << QStringList{"A", "B"};
        QTest::newRow("processing instruction") << a + "<?oxl x?>" + b << true << QStringList{"A", "B"};
        QTest::newRow("cdata") << a + "<![CDATA[x]]>" + b << true << QStringList{"A", "B"};
        QTest::newRow("foreign element") << a + "<plugin name=\"X\"/>" + b << true << QStringList{"A", "B"};
        QTest::newRow("capital VST") << a + "<VST name=\"X\"/>" + b << true << QStringList{"A", "B"};
        // An entry counts only as a direct child of the root, so A is passed over together with
        // its group.
        QTest::newRow("vst inside a foreign element")
            << "<group>" + a + "</group>" + b << true << QStringList{"B"};
        // What stands inside an entry is not looked at: it neither raises the flag nor adds X as a
        // second entry.
        QTest::newRow("children of vst ignored")
            << QByteArray("<vst name=\"A\"><!-- c --><vst name=\"X\"/>text</vst>") << false
            << QStringList{"A"};
    }

    void marksForeignNodes() {
        QFETCH(QByteArray, inside);
        QFETCH(bool, foreign);
        QFETCH(QStringList, names);
        const OxlListFile::ParseResult result =
            OxlListFile::parse("<oxl_vst_list>" + inside + "</oxl_vst_list>");
        // Foreign nodes leave the status at Ok, so a caller learns of them only from the flag.
        QCOMPARE(result.status, OxlListFile::Status::Ok);
        QCOMPARE(result.foreignNodes, foreign);
        QStringList read;
        for (const FxHeaderStruct& e : result.entries)
            read << e.name;
        QCOMPARE(read, names);
    }

    // No attribute is required. An absent one gives an empty text, 0 or false, and the entry is
    // still counted.
    void readsAnEntryWithoutAttributes() {
        const OxlListFile::ParseResult result = OxlListFile::parse("<oxl_vst_list><vst/></oxl_vst_list>");
        QCOMPARE(result.status, OxlListFile::Status::Ok);
        QCOMPARE(result.entries.size(), 1);
        const FxHeaderStruct& e = result.entries[0];
        QVERIFY(e.name.isEmpty());
        QVERIFY(e.fxId.isEmpty());
        QVERIFY(e.fxPath.isEmpty());
        QCOMPARE(e.fxVersion, 0);
        QCOMPARE(e.numParams, 0);
        QCOMPARE(e.isChunk, false);
    }

    // The attributes come in reverse of the written order, with an unknown one among them. The
    // unknown one is ignored and does not raise the foreign flag.
    void readsAttributesByName() {
        const OxlListFile::ParseResult result = OxlListFile::parse(
            "<oxl_vst_list><vst fx_path=\"/p.so\" chunk=\"1\" extra=\"x\" nb_param=\"9\" fx_version=\"4\" "
            "fx_id=\"IdId\" name=\"Named\"/></oxl_vst_list>");
        QCOMPARE(result.entries.size(), 1);
        const FxHeaderStruct& e = result.entries[0];
        QCOMPARE(e.name, QString("Named"));
        QCOMPARE(e.fxId, QString("IdId"));
        QCOMPARE(e.fxVersion, 4);
        QCOMPARE(e.numParams, 9);
        QCOMPARE(e.isChunk, true);
        QCOMPARE(e.fxPath, QString("/p.so"));
        QVERIFY(!result.foreignNodes);
    }

    void readsTheChunkFlag_data() {
        QTest::addColumn<QByteArray>("attribute");
        QTest::addColumn<bool>("chunk");
        QTest::newRow("true") << QByteArray("chunk=\"true\"") << true;
        QTest::newRow("yes") << QByteArray("chunk=\"yes\"") << true;
        QTest::newRow("1") << QByteArray("chunk=\"1\"") << true;
        QTest::newRow("2") << QByteArray("chunk=\"2\"") << true;
        // The value is not trimmed: one space is neither empty nor a spelling of false, so it
        // reads as true.
        QTest::newRow("blank") << QByteArray("chunk=\" \"") << true;
        QTest::newRow("FALSE") << QByteArray("chunk=\"FALSE\"") << false;
        QTest::newRow("False") << QByteArray("chunk=\"False\"") << false;
        QTest::newRow("false") << QByteArray("chunk=\"false\"") << false;
        QTest::newRow("0") << QByteArray("chunk=\"0\"") << false;
        QTest::newRow("empty") << QByteArray("chunk=\"\"") << false;
        QTest::newRow("absent") << QByteArray() << false;
    }

    void readsTheChunkFlag() {
        QFETCH(QByteArray, attribute);
        QFETCH(bool, chunk);
        const OxlListFile::ParseResult result =
            OxlListFile::parse("<oxl_vst_list><vst name=\"A\" " + attribute + "/></oxl_vst_list>");
        QCOMPARE(result.entries.size(), 1);
        QCOMPARE(result.entries[0].isChunk, chunk);
    }

    // A text must be a decimal int as a whole, or the result is 0. So 12x gives 0 and not 12, and
    // 2147483648, one above the largest int, gives 0 instead of wrapping around.
    void readsIntegers_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << QByteArray("1200") << 1200;
        QTest::newRow("negative") << QByteArray("-5") << -5;
        QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int before the minus sign is
        // applied.
        QTest::newRow("smallest") << QByteArray("-2147483648") << int(-2147483647 - 1);
        QTest::newRow("trailing letter") << QByteArray("12x") << 0;
        QTest::newRow("letters") << QByteArray("many") << 0;
        QTest::newRow("fraction") << QByteArray("1.5") << 0;
        QTest::newRow("hexadecimal") << QByteArray("0x10") << 0;
        QTest::newRow("too large") << QByteArray("2147483648") << 0;
        QTest::newRow("empty") << QByteArray("") << 0;
    }

    // The same text goes into both number attributes, so the two must follow the same rules.
    void readsIntegers() {
        QFETCH(QByteArray, text);
        QFETCH(int, value);
        const OxlListFile::ParseResult result = OxlListFile::parse(
            "<oxl_vst_list><vst fx_version=\"" + text + "\" nb_param=\"" + text + "\"/></oxl_vst_list>");
        QCOMPARE(result.entries.size(), 1);
        QCOMPARE(result.entries[0].fxVersion, value);
        QCOMPARE(result.entries[0].numParams, value);
    }
};

// The include after this line brings in the generated meta-object code, which a Q_OBJECT class
// defined in a source file needs.
QTEST_APPLESS_MAIN(TestOxlListFile)
#include "tst_oxllistfile.moc"
