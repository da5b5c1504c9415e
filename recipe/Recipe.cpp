/*
 * Turns a recipe, the rules by which parameter values are drawn, into JSON and back. fromJson
 * parses the text and then walks it through a Reader, whose accessors return false after writing
 * one error line, so the first problem ends the reading. The plug-in's section is read before the
 * parameter list, since its parameter count sizes the result and bounds the indexes. toJson writes
 * just the numbers a parameter's method uses, and readParameter asks for the same ones.
 */
#include "recipe/Recipe.h"

#include "texts/WindowTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {
const QString kFormat = QStringLiteral("oxlumen-recipe");

struct MethodWord {
    const char* word;
    RecipeParameter::Method method;
};
// methodName and methodByName both search this table, so a new method needs a row here as well as
// a case in the switches of toJson and readParameter.
constexpr MethodWord kMethodWords[] = {{"uniform", RecipeParameter::Method::Uniform},
                                       {"normal", RecipeParameter::Method::Normal},
                                       {"constant", RecipeParameter::Method::Constant},
                                       {"locked", RecipeParameter::Method::Locked}};

// Reads a recipe's fields, each failure as "FILE: PLACE: PROBLEM".
class Reader {
public:
    Reader(const QString& fileName, QString* error) : fileName(fileName), error(error) {}

    // Always returns false, so that a check can report and leave in one statement. An empty place
    // drops the middle part. The texts go into one arg call, which fills the places in a single
    // pass, so a %1 inside a file name is not taken for a place to fill.
    bool fail(const QString& place, const QString& problem) {
        *error = place.isEmpty() ? QStringLiteral("%1: %2").arg(fileName, problem)
                                 : QStringLiteral("%1: %2: %3").arg(fileName, place, problem);
        return false;
    }

    // An absent key reads as undefined and is reported as missing, while a key set to null exists
    // and is reported as the wrong type. The accessors below make the same distinction.
    bool object(const QJsonObject& parent, const QString& key, const QString& place, QJsonObject* out) {
        const QJsonValue v = parent.value(key);
        if (!v.isObject())
            return fail(place, v.isUndefined() ? QStringLiteral("missing") : QStringLiteral("not an object"));
        *out = v.toObject();
        return true;
    }

    bool text(const QJsonObject& parent, const QString& key, const QString& place, QString* out) {
        const QJsonValue v = parent.value(key);
        if (!v.isString())
            return fail(place, v.isUndefined() ? QStringLiteral("missing") : QStringLiteral("not a text"));
        *out = v.toString();
        return true;
    }

    bool boolean(const QJsonObject& parent, const QString& key, const QString& place, bool* out) {
        const QJsonValue v = parent.value(key);
        if (!v.isBool())
            return fail(place,
                        v.isUndefined() ? QStringLiteral("missing") : QStringLiteral("not true or false"));
        *out = v.toBool();
        return true;
    }

    bool real(const QJsonObject& parent, const QString& key, const QString& place, double* out) {
        const QJsonValue v = parent.value(key);
        if (!v.isDouble())
            return fail(place, v.isUndefined() ? QStringLiteral("missing") : QStringLiteral("not a number"));
        *out = v.toDouble();
        if (!std::isfinite(*out))
            return fail(place, QStringLiteral("not a finite number"));
        return true;
    }

    // A parameter value: finite also as the 32-bit float the plug-in receives.
    bool value(const QJsonObject& parent, const QString& key, const QString& place, float* out) {
        double d = 0.0;
        if (!real(parent, key, place, &d))
            return false;
        // Tested before narrowing, because a double beyond the float range has no defined float
        // result: 1e39 is finite as a double but above the largest float, about 3.4e38.
        if (std::fabs(d) > double(std::numeric_limits<float>::max()))
            return fail(place, QStringLiteral("not a finite number"));
        *out = float(d);
        return true;
    }

    bool integer(const QJsonObject& parent, const QString& key, const QString& place, int* out) {
        double d = 0.0;
        if (!real(parent, key, place, &d))
            return false;
        // JSON has one kind of number, so a whole number is recognised by its value: 3.0 gives 3,
        // 3.5 fails the floor test, and 3000000000 passes it but fails the range test. The range
        // must be tested before the cast, which is undefined for a double that does not fit an
        // int.
        if (d != std::floor(d) || d < double(std::numeric_limits<int>::min()) ||
            d > double(std::numeric_limits<int>::max()))
            return fail(place, QStringLiteral("not a whole number"));
        *out = int(d);
        return true;
    }

private:
    // A reference, so the string handed to the constructor must outlive the reader.
    const QString& fileName;
    QString* error;
};

// The || chain stops at the first field that fails, which keeps the error to a single line. Fields
// read before it stay set in plugin, so the caller must discard the struct on false.
bool readPlugin(Reader& r, const QJsonObject& root, FxHeaderStruct* plugin) {
    QJsonObject o;
    if (!r.object(root, QStringLiteral("plugin"), QStringLiteral("plugin"), &o))
        return false;
    if (!r.text(o, QStringLiteral("name"), QStringLiteral("plugin.name"), &plugin->name) ||
        !r.text(o, QStringLiteral("id"), QStringLiteral("plugin.id"), &plugin->fxId) ||
        !r.integer(o, QStringLiteral("version"), QStringLiteral("plugin.version"), &plugin->fxVersion) ||
        !r.integer(o, QStringLiteral("parameters"), QStringLiteral("plugin.parameters"),
                   &plugin->numParams) ||
        !r.boolean(o, QStringLiteral("chunk"), QStringLiteral("plugin.chunk"), &plugin->isChunk))
        return false;
    // fromJson sizes two vectors by this count, so it has to be bounded here. Zero passes and
    // calls for an empty parameter list.
    if (plugin->numParams < 0 || plugin->numParams > kMaxParameterCount)
        return r.fail(QStringLiteral("plugin.parameters"),
                      QStringLiteral("%1 is not a parameter count").arg(plugin->numParams));
    return true;
}

// The keys an entry may have; any other is a slip of the pen that would otherwise go unseen.
const char* const kParameterKeys[] = {"index", "name", "method", "min", "max", "mid", "dev", "value"};

// Checks one entry in order: its keys, its index, its name, its method and then the numbers that
// method requires. Numbers of another method are known keys, so they may stay in the entry, but
// they are not read: a constant with a leftover min keeps the default min of 0.
bool readParameter(Reader& r, const QJsonValue& value, const QString& place, int numParams,
                   const QStringList& names, RecipeParameter* p) {
    if (!value.isObject())
        return r.fail(place, QStringLiteral("not an object"));
    const QJsonObject o = value.toObject();
    for (const QString& key : o.keys()) {
        if (std::none_of(std::begin(kParameterKeys), std::end(kParameterKeys),
                         [&key](const char* known) { return key == QLatin1String(known); }))
            return r.fail(place + QLatin1Char('.') + key,
                          QStringLiteral("unknown key (index, name, method, min, max, mid, dev, value)"));
    }
    if (!r.integer(o, QStringLiteral("index"), place + QStringLiteral(".index"), &p->index))
        return false;
    // The name lookup below and fromJson's indexing rely on this range.
    if (p->index < 0 || p->index >= numParams)
        return r.fail(place + QStringLiteral(".index"),
                      QStringLiteral("%1 is out of range (0 to %2)").arg(p->index).arg(numParams - 1));
    if (o.contains(QStringLiteral("name")) &&
        !r.text(o, QStringLiteral("name"), place + QStringLiteral(".name"), &p->name))
        return false;
    // A misspelt name, or another parameter's, would drive a parameter the user did not mean.
    const QString own = names.value(p->index);
    // QStringList::value gives an empty string past the end, so without a names list, or for a
    // parameter the plug-in leaves unnamed, the comparison is skipped. An entry without a name
    // passes too, and so does the placeholder that RecipeBuilder writes when no plug-in is loaded.
    if (!own.isEmpty() && !p->name.isEmpty() && p->name != own &&
        p->name != WindowTexts::unknownParameterName())
        return r.fail(place + QStringLiteral(".name"),
                      QStringLiteral("'%1' is not the plug-in's name for index %2 ('%3')")
                          .arg(p->name)
                          .arg(p->index)
                          .arg(own));
    QString word;
    if (!r.text(o, QStringLiteral("method"), place + QStringLiteral(".method"), &word))
        return false;
    if (!Recipe::methodByName(word, &p->method))
        return r.fail(place + QStringLiteral(".method"),
                      QStringLiteral("unknown method '%1' (uniform, normal, constant or locked)").arg(word));
    switch (p->method) {
    case RecipeParameter::Method::Uniform:
        if (!r.value(o, QStringLiteral("min"), place + QStringLiteral(".min"), &p->min) ||
            !r.value(o, QStringLiteral("max"), place + QStringLiteral(".max"), &p->max))
            return false;
        // Compared as floats, after narrowing, since those are the values kept. Equal bounds pass.
        if (p->min > p->max)
            return r.fail(place, QStringLiteral("min above max"));
        return true;
    case RecipeParameter::Method::Normal:
        if (!r.value(o, QStringLiteral("mid"), place + QStringLiteral(".mid"), &p->mid) ||
            !r.value(o, QStringLiteral("dev"), place + QStringLiteral(".dev"), &p->dev))
            return false;
        if (p->dev < 0.0f)
            return r.fail(place + QStringLiteral(".dev"), QStringLiteral("below 0"));
        return true;
    case RecipeParameter::Method::Constant:
    case RecipeParameter::Method::Locked:
        return r.value(o, QStringLiteral("value"), place + QStringLiteral(".value"), &p->value);
    }
    return true;
}
} // namespace

QString Recipe::methodName(RecipeParameter::Method method) {
    for (const MethodWord& m : kMethodWords) {
        if (m.method == method)
            return QLatin1String(m.word);
    }
    return QString();
}

// The match is case-sensitive, and *method stays as it was when the word is unknown.
bool Recipe::methodByName(const QString& name, RecipeParameter::Method* method) {
    for (const MethodWord& m : kMethodWords) {
        if (name == QLatin1String(m.word)) {
            *method = m.method;
            return true;
        }
    }
    return false;
}

QByteArray Recipe::toJson() const {
    QJsonObject pluginObject{{QStringLiteral("name"), plugin.name},
                             {QStringLiteral("id"), plugin.fxId},
                             {QStringLiteral("version"), plugin.fxVersion},
                             {QStringLiteral("parameters"), plugin.numParams},
                             {QStringLiteral("chunk"), plugin.isChunk}};
    QJsonArray list;
    for (const RecipeParameter& p : parameters) {
        QJsonObject o{{QStringLiteral("index"), p.index},
                      {QStringLiteral("name"), p.name},
                      {QStringLiteral("method"), methodName(p.method)}};
        // Each float goes out as the double it converts to exactly, so reading it back gives the same float.
        switch (p.method) {
        // Numbers of the other methods are dropped, so they come back from a round trip as the
        // defaults of RecipeParameter.
        case RecipeParameter::Method::Uniform:
            o.insert(QStringLiteral("min"), double(p.min));
            o.insert(QStringLiteral("max"), double(p.max));
            break;
        case RecipeParameter::Method::Normal:
            o.insert(QStringLiteral("mid"), double(p.mid));
            o.insert(QStringLiteral("dev"), double(p.dev));
            break;
        case RecipeParameter::Method::Constant:
        case RecipeParameter::Method::Locked:
            o.insert(QStringLiteral("value"), double(p.value));
            break;
        }
        list.append(o);
    }
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("version"), kVersion},
                           {QStringLiteral("plugin"), pluginObject},
                           {QStringLiteral("parameters"), list}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Fills *recipe only when the whole document passes; on false it is untouched and *error holds one
// line. Unknown keys at the top level or in the plug-in's section are ignored, unlike those of a
// parameter entry.
bool Recipe::fromJson(const QByteArray& json, const QString& fileName, Recipe* recipe, QString* error,
                      const QStringList& names) {
    Reader r(fileName, error);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // Line and column, as an editor shows them, of the byte where the parser stopped.
        const QByteArray before = json.left(parseError.offset);
        const int lineStart = before.lastIndexOf('\n') + 1;
        return r.fail(QString(), QStringLiteral("not JSON (%1 at line %2, column %3)")
                                     .arg(parseError.errorString())
                                     .arg(before.count('\n') + 1)
                                     .arg(QString::fromUtf8(before.mid(lineStart)).size() + 1));
    }
    if (!document.isObject())
        return r.fail(QString(), QStringLiteral("not a JSON object"));
    const QJsonObject root = document.object();
    QString format;
    if (!r.text(root, QStringLiteral("format"), QStringLiteral("format"), &format))
        return false;
    if (format != kFormat)
        return r.fail(QStringLiteral("format"), QStringLiteral("'%1' is not \"%2\"").arg(format, kFormat));
    int version = 0;
    if (!r.integer(root, QStringLiteral("version"), QStringLiteral("version"), &version))
        return false;
    // Tested before the plug-in and the parameters are read, so that a document of a later layout
    // is reported as newer and not as lacking some field.
    if (version > kVersion)
        return r.fail(QStringLiteral("version"),
                      QStringLiteral("%1 is newer than this program reads (%2)").arg(version).arg(kVersion));
    if (version < 1)
        return r.fail(QStringLiteral("version"), QStringLiteral("%1 is no recipe version").arg(version));

    Recipe read;
    if (!readPlugin(r, root, &read.plugin))
        return false;
    const QJsonValue list = root.value(QStringLiteral("parameters"));
    if (!list.isArray())
        return r.fail(QStringLiteral("parameters"),
                      list.isUndefined() ? QStringLiteral("missing") : QStringLiteral("not an array"));
    const QJsonArray array = list.toArray();
    read.parameters.resize(read.plugin.numParams);
    // For each index, the array position that gave it, or -1. With 3 parameters and entries for
    // indexes 2 and 0 it ends as 1, -1, 0, so index 1 is reported as having no entry. A third
    // entry for index 2 would instead be reported as given twice, first at parameters[0].
    QVector<int> givenAt(read.plugin.numParams, -1);
    for (int i = 0; i < array.size(); ++i) {
        const QString place = QStringLiteral("parameters[%1]").arg(i);
        RecipeParameter p;
        if (!readParameter(r, array.at(i), place, read.plugin.numParams, names, &p))
            return false;
        if (givenAt.at(p.index) >= 0)
            return r.fail(place + QStringLiteral(".index"),
                          QStringLiteral("%1 given twice (first at parameters[%2])")
                              .arg(p.index)
                              .arg(givenAt.at(p.index)));
        givenAt[p.index] = i;
        read.parameters[p.index] = p;
    }
    // Indexes are in range and unrepeated by now, so finding no gap proves that there is exactly
    // one entry for each parameter; the array's length needs no test of its own.
    const int missing = givenAt.indexOf(-1);
    if (missing >= 0)
        return r.fail(QStringLiteral("parameters"), QStringLiteral("no entry for index %1").arg(missing));
    *recipe = read;
    return true;
}
