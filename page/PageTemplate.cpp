/*
 * Makes a page by putting JSON in place of a marker in a template compiled into the program. write
 * calls fill, which calls scriptSafeJson, so the folder is not touched before the whole page is in
 * memory.
 */
#include "page/PageTemplate.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

// Outside any namespace, as the resource's own functions are.
static void initResources() {
    // Qt needs this call when the resource is linked from a static library, and repeating it does
    // no harm.
    Q_INIT_RESOURCE(oxlumen);
}

namespace {
const QString kTemplate = QStringLiteral(":/pages/index.html");
// Where the template takes the data: the whole text of its data element.
const QByteArray kPlaceholder = QByteArrayLiteral("\"@OXL_DATA@\"");
} // namespace

QByteArray PageTemplate::scriptSafeJson(const QJsonObject& data) {
    QByteArray json = QJsonDocument(data).toJson(QJsonDocument::Compact);
    json.replace('<', "\\u003c").replace('>', "\\u003e").replace('&', "\\u0026");
    json.replace("\xe2\x80\xa8", "\\u2028").replace("\xe2\x80\xa9", "\\u2029");
    return json;
}

Result<QByteArray> PageTemplate::fill(const QJsonObject& data) {
    initResources();
    QFile file(kTemplate);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("the page template is missing from the program"));
    QByteArray page = file.readAll();
    const int at = page.indexOf(kPlaceholder);
    if (at < 0)
        return Status::failure(QStringLiteral("the page template has no place for its data"));
    // The marker includes its quotes, so the JSON stands there as an object, not as a string.
    return page.replace(at, kPlaceholder.size(), scriptSafeJson(data));
}

Status PageTemplate::write(const QString& dir, const QJsonObject& data) {
    const Result<QByteArray> page = fill(data);
    if (!page)
        return page.status();
    const QString path = dir + QLatin1Char('/') + fileName();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(page.value()) != page.value().size() || !file.commit())
        return Status::failure(QStringLiteral("%1: cannot be written").arg(path));
    return Status::success();
}
