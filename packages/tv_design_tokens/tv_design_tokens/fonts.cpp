#include "tv_design_tokens/fonts.hpp"

#include "tv_design_tokens/tv_theme.hpp"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

#include <dlfcn.h>

#ifndef TARVELLO_FONTS_FROM_LIBDIR
#define TARVELLO_FONTS_FROM_LIBDIR "../../share/tarvello/fonts"
#endif

namespace tarvello::tokens {

FontReport loadTvFonts(const QStringList& folders) {
    FontReport report;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        if (!dir.exists()) continue;
        const auto files =
            dir.entryInfoList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
        for (const QFileInfo& file : files) {
            if (QFontDatabase::addApplicationFont(file.absoluteFilePath()) < 0) {
                report.failedFiles << file.absoluteFilePath();
            } else {
                report.loadedFiles << file.absoluteFilePath();
            }
        }
    }
    const QStringList known = QFontDatabase::families();
    for (const QString& family : {kFamilyInter, kFamilyGeist, kFamilyMono, kFamilyIpa}) {
        if (!known.contains(family, Qt::CaseInsensitive)) report.missingFamilies << family;
    }
    return report;
}

QStringList tvFontFolders() {
    QStringList folders;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&tvFontFolders), &info) && info.dli_fname) {
        const QString libDir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
        folders << QDir::cleanPath(QDir(libDir).filePath(QStringLiteral(TARVELLO_FONTS_FROM_LIBDIR)));
    }
#if defined(TARVELLO_DEVELOPER_BUILD) && defined(TARVELLO_BUILD_ROOT)
    folders << QDir(QStringLiteral(TARVELLO_BUILD_ROOT)).filePath(QStringLiteral("fonts"));
#endif
    folders.removeDuplicates();
    return folders;
}

}  // namespace tarvello::tokens
