/*
 * Icon painting, keyed texts, content replacement and library opening and closing for the rewards
 * views. A failure to open, whether thrown at once or caused by an absent opener or account,
 * reaches the caller through the future, so one error path is enough. Closing returns at once and
 * finishes later.
 */
#include "screens/rewards/rewards_view_parts.hpp"

#include "engine/dao/error_library.hpp"
#include "services/audio/audio_futures.hpp"
#include "tv_design_tokens/theme_scope.hpp"

#include <QLayout>
#include <QPainter>

#include <stdexcept>

namespace tarvello::app {

RewardsIcon::RewardsIcon(TvIcon icon, int size, std::optional<QRgb> color, QWidget* parent)
    : QWidget(parent), icon_(icon), color_(color) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RewardsIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintIcon(p, icon_, rect(),
              QColor::fromRgba(color_.value_or(tokens::tvThemeOf(this).scheme.onSurfaceVariant)));
}

void retireRewardsContent(QLayout* layout, QWidget*& content) {
    if (!content) return;
    layout->removeWidget(content);
    // Deletion waits for the event loop, so the old widget is hidden now or it would still show
    // beside its replacement.
    content->hide();
    content->deleteLater();
    content = nullptr;
}

TvText* rewardsText(const QString& text, const tokens::TvTextStyle& style, ColorRole color,
                    const QString& key, bool wrap) {
    auto* t = new TvText({.text = text, .style = style, .color = std::move(color), .wrap = wrap});
    if (!key.isEmpty()) t->setObjectName(key);
    t->setAccessibleName(text);
    QSizePolicy policy = t->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    t->setSizePolicy(policy);
    return t;
}

QFuture<std::shared_ptr<ErrorLibrary>> openRewardsLibrary(const RewardsEnv& env) {
    try {
        if (!env.openLibrary || !env.account) throw std::runtime_error("no learner library");
        return env.openLibrary();
    } catch (...) {
        return QtFuture::makeExceptionalFuture<std::shared_ptr<ErrorLibrary>>(std::current_exception());
    }
}

void closeRewardsLibrary(const std::shared_ptr<ErrorLibrary>& library) {
    // The callback does nothing but own a reference, which keeps the library alive until the close
    // has finished.
    if (library) audio_detail::whenDone(library->close(), [library](QFuture<void>) {});
}

}  // namespace tarvello::app
