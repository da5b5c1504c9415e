#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The one page every folder-writing command leaves beside its files: resources/pages/index.html, compiled
// in, with the folder's data put in its place as JSON. The page draws everything from that data, so it
// needs no network and no server, and nothing a plug-in names can become markup or script there.
class PageTemplate {
public:
    static QString fileName() { return QStringLiteral("index.html"); }

    // The template with data in place; fails when the template is missing from the resources.
    static Result<QByteArray> fill(const QJsonObject& data);
    // fill, written whole to dir/index.html or not at all.
    static Status write(const QString& dir, const QJsonObject& data);
    // JSON that can stand inside a <script> element: every '<', '>' and '&' (which only strings hold) and
    // the two line separators JavaScript once refused are written as \u escapes.
    static QByteArray scriptSafeJson(const QJsonObject& data);
};
