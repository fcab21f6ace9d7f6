// What assistive technology sees of a transcript block: the block itself and, as its
// children, the cue marks it paints (sentence punctuation and target arrows), with their
// labels, places and a press action that opens the cue.
#include "widgets/review/transcript_accessibility.hpp"

#include <QAccessibleWidget>
#include <QPointer>

#include <memory>
#include <mutex>
#include <vector>

#include "widgets/review/transcript_block.hpp"

namespace tarvello::app {

namespace {

class CueMarkAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    CueMarkAccessible(TranscriptBlock* block, QAccessibleInterface* parent, int index)
        : block_(block), parent_(parent), index_(index) {}

    std::optional<TranscriptBlock::AccessibleMark> mark() const {
        if (!block_) return std::nullopt;
        const auto marks = block_->accessibleMarks();
        if (index_ >= marks.size()) return std::nullopt;
        return marks[index_];
    }

    bool isValid() const override { return mark().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent_->window(); }
    QAccessibleInterface* parent() const override { return parent_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return {};
        const auto m = mark();
        return m ? m->label : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto m = mark();
        if (!m || !block_) return {};
        const QRect local = m->rect.toAlignedRect();
        return QRect(block_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        const auto m = mark();
        return m && m->button ? QAccessible::Button : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) s.invalid = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        const auto m = mark();
        return m && m->button ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        const auto m = mark();
        if (m && m->button && name == pressAction() && block_) block_->openCue(m->word);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QPointer<TranscriptBlock> block_;
    QAccessibleInterface* parent_;
    int index_;
};

class TranscriptBlockAccessible final : public QAccessibleWidget {
  public:
    explicit TranscriptBlockAccessible(TranscriptBlock* block)
        : QAccessibleWidget(block, QAccessible::Grouping) {}
    ~TranscriptBlockAccessible() override {
        for (QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
    }

    // The block paints its words itself: no child widget would name them, so the block's own
    // name is its words in reading order (unless a caller named it).
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(t);
        QStringList words;
        for (const TranscriptWordData& w : block()->config().words)
            if (!w.text.trimmed().isEmpty()) words.append(w.text.trimmed());
        return words.join(u' ');
    }

    int childCount() const override { return int(block()->accessibleMarks().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // One interface per place, kept for the block's lifetime and read afresh each time.
        while (int(ids_.size()) <= index) {
            auto* mark = new CueMarkAccessible(block(), const_cast<TranscriptBlockAccessible*>(this),
                                               int(ids_.size()));
            ids_.push_back(QAccessible::registerAccessibleInterface(mark));
        }
        return QAccessible::accessibleInterface(ids_[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < ids_.size(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child)
                return int(i) < childCount() ? int(i) : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = block()->mapFromGlobal(QPoint(x, y));
        const auto marks = block()->accessibleMarks();
        for (int i = 0; i < marks.size(); ++i)
            if (marks[i].rect.contains(local)) return child(i);
        return nullptr;
    }

  private:
    TranscriptBlock* block() const { return static_cast<TranscriptBlock*>(widget()); }
    mutable std::vector<QAccessible::Id> ids_;
};

QAccessibleInterface* transcriptFactory(const QString&, QObject* object) {
    if (auto* block = dynamic_cast<TranscriptBlock*>(object)) return new TranscriptBlockAccessible(block);
    return nullptr;
}

}  // namespace

void installTranscriptAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(&transcriptFactory); });
}

}  // namespace tarvello::app
