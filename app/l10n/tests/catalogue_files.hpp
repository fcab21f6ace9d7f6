#pragma once

// Reads the catalogue's message files and the test fixtures from the source tree, for tests
// that compare the written texts themselves rather than rendered messages.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace tarvello::app::testing {

inline QString l10nSourceDir() {
    return qEnvironmentVariable("TV_L10N_SOURCE_DIR");
}

// The JSON object of a file, or an empty object when it is missing or malformed (the caller
// reports that through `error`).
inline QJsonObject readJsonObject(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = "cannot read " + path;
        return {};
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = path + ": " + parse.errorString();
        return {};
    }
    return doc.object();
}

inline QJsonObject catalogueFile(const QString& locale, QString* error) {
    return readJsonObject(l10nSourceDir() + "/catalogue/" + locale + ".json", error);
}

// The locales that have a fixture of quoted texts ("quoted.<locale>.json").
inline QStringList quotedFixtureLocales() {
    QStringList locales;
    const QDir dir(l10nSourceDir() + "/tests/fixtures");
    for (const QString& name : dir.entryList({"quoted.*.json"}, QDir::Files, QDir::Name))
        locales << name.mid(7, name.size() - 7 - 5);
    return locales;
}

inline QJsonObject quotedFixture(const QString& locale, QString* error) {
    return readJsonObject(l10nSourceDir() + "/tests/fixtures/quoted." + locale + ".json", error);
}

}  // namespace tarvello::app::testing
