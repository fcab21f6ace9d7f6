#pragma once
// Small views the round-by-round training screens share: their text styles, a centred text line
// and the check or cross that ends a summary row.

#include <QPainter>
#include <QWidget>

#include "widgets/tv_icons.hpp"
#include "widgets/tv_text.hpp"

namespace tarvello::app::training_views {

inline constexpr QRgb kPassed = 0xFF16D488;
inline constexpr QRgb kFailed = 0xFFFF5B5B;

inline tokens::TvTextStyle textStyle(double size, int weight) {
    return tokens::TvTextStyle{tokens::kFamilyInter, size, weight, 0, 1.3, {}};
}

inline TvText* centredText(const QString& value, tokens::TvTextStyle s, const QString& key,
                           ColorRole color = {}) {
    auto* t = new TvText({.text = value,
                          .style = std::move(s),
                          .color = std::move(color),
                          .wrap = true,
                          .alignment = Qt::AlignHCenter | Qt::AlignVCenter});
    t->setObjectName(key);
    return t;
}

// "pt_BR" → "pt-BR"; the language part lower case, the country upper case.
inline QString targetLocaleName(const QString& language) {
    const QStringList parts =
        QString(language).replace(QLatin1Char('_'), QLatin1Char('-')).split(QLatin1Char('-'));
    QString out = parts.value(0).toLower();
    if (parts.size() > 1 && !parts[1].isEmpty()) out += QLatin1Char('-') + parts[1].toUpper();
    return out;
}

class ResultMark final : public QWidget {
  public:
    explicit ResultMark(bool passed) : passed_(passed) { setFixedSize(18, 18); }
    bool passed() const { return passed_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintIcon(p, passed_ ? TvIcon::check : TvIcon::close, QRectF(rect()),
                  QColor::fromRgba(passed_ ? kPassed : kFailed));
    }

  private:
    bool passed_;
};

}  // namespace tarvello::app::training_views
