#pragma once
// A themed window with the App's scopes for the chart tests and their gallery pictures.

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include "tv_design_tokens/gallery_stage.hpp"
#include "widgets/scopes/app_scopes.hpp"

namespace tarvello::app::chart_testing {

struct ChartWindow : QWidget {
    AppScopes scopes;
    explicit ChartWindow(int width, tokens::ThemeMode mode = tokens::ThemeMode::light)
        : scopes(this, AppLocale::fromTag(u"en"), {.mode = mode}) {
        setAttribute(Qt::WA_DontShowOnScreen);
        resize(width, 600);
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(16, 16, 16, 16);
    }
    template <typename W>
    W* add(W* view) {
        layout()->addWidget(view);
        show();
        QApplication::processEvents();
        return view;
    }
    // Grows the window to the height its column asks for, then saves it under the gallery folder.
    void save(const QString& area, const QString& name) {
        const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                    : layout()->totalSizeHint().height();
        resize(width(), std::max(h, 200));
        QApplication::processEvents();
        const QString dir = tokens::galleryDirFor(area);
        QDir().mkpath(dir);
        grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
};

}  // namespace tarvello::app::chart_testing
