#pragma once

// The App's four font families. Inter, JetBrains Mono and Charis SIL are system
// fonts (scripts/bootstrap installs them); Geist ships in share/tarvello/fonts and
// is registered at start-up. A missing family is reported and falls back, never fails.

#include <QString>
#include <QStringList>

namespace tarvello::tokens {

struct FontReport {
    QStringList loadedFiles;      // registered with the application
    QStringList failedFiles;      // font files Qt could not read
    QStringList missingFamilies;  // of the four, those still unknown afterwards
};

// Registers every .ttf/.otf file of `folders` (missing folders are skipped) and
// checks the four families.
FontReport loadTvFonts(const QStringList& folders);

// Where the App's own font files are: share/tarvello/fonts beside the installed
// library and, in developer builds, the build tree's fonts folder.
QStringList tvFontFolders();

}  // namespace tarvello::tokens
