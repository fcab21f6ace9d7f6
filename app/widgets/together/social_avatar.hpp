#pragma once

// A partner's round avatar (their colour at 14 % with their emoji or initial) and their
// identity line (name, and the handle after an at sign under it).

#include "services/account/social/social_records.hpp"

#include <QColor>
#include <QWidget>

namespace tarvello::app {

class TvText;

// The avatar colour of a key; a key outside the table is indigo.
QColor socialAvatarColor(const QString& key);

class SocialAvatar final : public QWidget {
  public:
    SocialAvatar(SocialPerson person, int diameter, QWidget* parent = nullptr);
    // What is drawn in the middle: the emoji when there is one, else the initial.
    QString glyph() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    SocialPerson person_;
    int diameter_;
};

class SocialIdentityLine final : public QWidget {
  public:
    explicit SocialIdentityLine(const SocialPerson& person, QWidget* parent = nullptr);
    TvText* nameText() const { return name_; }
    TvText* handleText() const { return handle_; }  // null without a handle

  private:
    TvText* name_;
    TvText* handle_ = nullptr;
};

}  // namespace tarvello::app
