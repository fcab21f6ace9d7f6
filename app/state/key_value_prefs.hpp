#pragma once

// The key-value preference store that process-wide records (not scoped to an account)
// are kept in. The settings store's preferences implement it; MemoryPrefs serves tests
// and runs without a preference file.

#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

namespace tarvello::app {

class KeyValuePrefs {
  public:
    virtual ~KeyValuePrefs() = default;
    virtual std::optional<QString> text(const QString& key) const = 0;
    virtual std::optional<bool> flag(const QString& key) const = 0;
    // Return whether the value was stored.
    virtual bool setText(const QString& key, const QString& value) = 0;
    virtual bool setFlag(const QString& key, bool value) = 0;
};

class MemoryPrefs final : public KeyValuePrefs {
  public:
    std::optional<QString> text(const QString& key) const override;
    std::optional<bool> flag(const QString& key) const override;
    bool setText(const QString& key, const QString& value) override;
    bool setFlag(const QString& key, bool value) override;

    bool failWrites = false;  // a store that refuses every write
    bool failReads = false;   // a store whose reads throw
    int writes = 0;

  private:
    QHash<QString, QVariant> values_;
};

}  // namespace tarvello::app
