#pragma once

// For the gallery tests only: what every one of them draws on: a window with the theme installed and the
// scaffold background, and the folder the pictures of one area go to
// (<TARVELLO_GALLERY_DIR or ./gallery>/<area>).

#include "tv_design_tokens/theme_scope.hpp"

#include <QDir>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace tarvello::tokens {

class GalleryStage : public QWidget {
  public:
    GalleryStage(Brightness b, int width) {
        TvThemeScope::install(this, tvTheme(b));
        setFixedWidth(width);
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(16, 16, 16, 16);
        layout_->setSpacing(12);
    }
    QVBoxLayout* layout_;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), color(tvThemeOf(this).scaffoldBackground));
    }
};

inline QString galleryDirFor(const QString& area) {
    const QString env = qEnvironmentVariable("TARVELLO_GALLERY_DIR");
    return QDir(env.isEmpty() ? QDir::currentPath() + QStringLiteral("/gallery") : env).filePath(area);
}

}  // namespace tarvello::tokens
