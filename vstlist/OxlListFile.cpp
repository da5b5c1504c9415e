/*
 * Converts between the bytes of a VST list and plug-in descriptions. parse() goes through the DOM
 * and tolerates missing attributes and foreign nodes, while serialize() assembles the text by hand
 * and therefore relies on escapeAttribute() for the escaping a DOM writer would do. Both
 * directions share the element and attribute names below, so changing one means that lists already
 * saved lose that value or are no longer recognised.
 */
#include "vstlist/OxlListFile.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>

namespace {

const QString kRootElement = QStringLiteral("oxl_vst_list");
const QString kEntryElement = QStringLiteral("vst");
const QString kNameAttribute = QStringLiteral("name");
const QString kIdAttribute = QStringLiteral("fx_id");
const QString kVersionAttribute = QStringLiteral("fx_version");
const QString kParamCountAttribute = QStringLiteral("nb_param");
const QString kChunkAttribute = QStringLiteral("chunk");
const QString kPathAttribute = QStringLiteral("fx_path");

const QString kChunkFalse = QStringLiteral("false");
const QString kChunkZero = QStringLiteral("0");
// The written forms must stay ones that readChunk tells apart: "1" reads back as true and "0" as
// false.
const QString kChunkWrittenTrue = QStringLiteral("1");
const QString kChunkWrittenFalse = QStringLiteral("0");

const QString kIndent = QStringLiteral(" ");
const QChar kLineEnd = QLatin1Char('\n');
constexpr int kDecimal = 10;
// Below this code point a character is a control character, written as a reference.
constexpr ushort kFirstPrintable = 0x20;
// The two code units XML never allows as literal characters.
constexpr ushort kNonCharacterFFFE = 0xFFFE;
constexpr ushort kNonCharacterFFFF = 0xFFFF;

// A code unit that cannot stand literally in the file: U+FFFE, U+FFFF or half of a broken surrogate pair.
// Written raw, any of them makes the whole saved list unreadable.
bool needsReference(const QString& value, int i) {
    const QChar c = value.at(i);
    if (c.unicode() == kNonCharacterFFFE || c.unicode() == kNonCharacterFFFF)
        return true;
    // A high surrogate is fine only directly before a low one. In the pair D83D DE00 neither half
    // needs a reference; D83D followed by a letter, or at the end of the value, does.
    if (c.isHighSurrogate())
        return i + 1 >= value.size() || !value.at(i + 1).isLowSurrogate();
    // The mirror case: a low surrogate needs a high one directly before it, which the first
    // character of a value cannot have.
    if (c.isLowSurrogate())
        return i == 0 || !value.at(i - 1).isHighSurrogate();
    return false;
}

// A missing, malformed or overflowing number becomes 0 instead of an error. The base is fixed, so
// "010" is 10, and "12abc" gives 0.
int readInteger(const QDomElement& element, const QString& attribute) {
    bool ok = false;
    const int value = element.attribute(attribute).toInt(&ok, kDecimal);
    return ok ? value : 0;
}

// Absent, empty, "0" and "false" in any letter case mean false; every other text means true, so
// "False" is false but "yes" and "no" are both true.
bool readChunk(const QDomElement& element) {
    const QString value = element.attribute(kChunkAttribute, kChunkFalse);
    return !(value.isEmpty() || value == kChunkZero || value.compare(kChunkFalse, Qt::CaseInsensitive) == 0);
}

FxHeaderStruct readEntry(const QDomElement& element) {
    FxHeaderStruct entry;
    entry.fxId = element.attribute(kIdAttribute);
    entry.fxVersion = readInteger(element, kVersionAttribute);
    entry.name = element.attribute(kNameAttribute);
    entry.numParams = readInteger(element, kParamCountAttribute);
    entry.isChunk = readChunk(element);
    entry.fxPath = element.attribute(kPathAttribute);
    return entry;
}

// Values are enclosed in double quotes, which is why escapeAttribute replaces those and can leave
// single quotes alone.
QString attribute(const QString& name, const QString& value) {
    return QLatin1Char(' ') + name + QStringLiteral("=\"") + OxlListFile::escapeAttribute(value) +
           QLatin1Char('"');
}

} // namespace

OxlListFile::ParseResult OxlListFile::parse(const QByteArray& bytes) {
    ParseResult result;
    QDomDocument document;
    // The result starts as NotWellFormed, so returning it untouched reports the failure.
    if (!document.setContent(bytes))
        return result;
    const QDomElement root = document.documentElement();
    if (root.tagName() != kRootElement) {
        result.status = Status::WrongRoot;
        return result;
    }
    result.status = Status::Ok;
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        // toElement() gives a null element for text and comments. Such nodes and unknown elements
        // are skipped but flagged, so the readable entries survive and OxlXml can tell the user.
        if (element.isNull() || element.tagName() != kEntryElement) {
            result.foreignNodes = true;
            continue;
        }
        result.entries.append(readEntry(element));
    }
    return result;
}

// Looks at each character of the input once and appends to a separate string, so the ampersand of
// a finished reference is not escaped again. For example, a<b becomes a&lt;b and a tab becomes
// &#9;. The test for "]]" looks at the output, where brackets stand unchanged, so "]]>" becomes
// "]]&gt;".
QString OxlListFile::escapeAttribute(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('"'))
            out += QStringLiteral("&quot;");
        // Kept literally, as the DOM writer does, except after "]]".
        else if (c == QLatin1Char('>') && out.endsWith(QStringLiteral("]]")))
            out += QStringLiteral("&gt;");
        // Tabs, line breaks and other control characters as references, so no reader normalises them.
        else if (c.unicode() < kFirstPrintable || needsReference(value, i))
            out += QStringLiteral("&#") + QString::number(c.unicode()) + QLatin1Char(';');
        else
            out += c;
    }
    return out;
}

QByteArray OxlListFile::serialize(const QList<FxHeaderStruct*>& entries) {
    // The start tag stays open until an entry is found: a list without entries ends as a single
    // self-closing root element, otherwise the first entry closes the tag.
    QString text = QLatin1Char('<') + kRootElement;
    bool any = false;
    for (const FxHeaderStruct* entry : entries) {
        // Skipped before any is set, so a list holding nothing but null entries is written like an
        // empty one.
        if (!entry)
            continue;
        if (!any)
            text += QLatin1Char('>') + kLineEnd;
        any = true;
        text += kIndent + QLatin1Char('<') + kEntryElement;
        text += attribute(kNameAttribute, entry->name);
        text += attribute(kIdAttribute, entry->fxId);
        text += attribute(kVersionAttribute, QString::number(entry->fxVersion));
        text += attribute(kParamCountAttribute, QString::number(entry->numParams));
        text += attribute(kChunkAttribute, entry->isChunk ? kChunkWrittenTrue : kChunkWrittenFalse);
        text += attribute(kPathAttribute, entry->fxPath);
        text += QStringLiteral("/>") + kLineEnd;
    }
    if (any)
        text += QStringLiteral("</") + kRootElement + QLatin1Char('>') + kLineEnd;
    else
        text += QStringLiteral("/>") + kLineEnd;
    // No XML declaration is written, and XML without one is read as UTF-8, so another encoding
    // here would garble names with non-ASCII letters.
    return text.toUtf8();
}
