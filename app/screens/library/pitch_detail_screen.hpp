#pragma once
// One pitch with its practice history: folder, tags, length and reading time, best and latest
// score, a pointer to the latest take's analysis, the text with the words that carry practice
// sounds marked, the sounds it keeps slipping on and the timeline of its takes.

#include <QFuture>
#include <QList>
#include <QWidget>

#include <functional>

#include "engine/takes/take_records.hpp"
#include "screens/library/my_pitch_data.hpp"
#include "services/own_texts/pasted_passage.hpp"

namespace tarvello::app {

class LibraryChrome;
class SettingsStore;

struct PitchDetailEnv {
    PastedPassage pitch;
    // The pitch data of My Pitch's current load; the screen shows no takes until it is there.
    QFuture<PitchLibraryData> data;
    std::function<void(const PastedPassage&)> practise;
    std::function<void()> edit;
    std::function<void(const Capture&)> openTake;
    std::function<void()> back;
    SettingsStore* settings = nullptr;
};

class PitchDetailScreen final : public QWidget {
  public:
    // At this available width and wider the timeline stands in its own column.
    static constexpr int kWideWidth = 980;
    static constexpr int kTimelineWidth = 360;

    explicit PitchDetailScreen(PitchDetailEnv env, QWidget* parent = nullptr);

    const QList<Capture>& takes() const { return takes_; }
    bool isWide() const { return wide_; }
    LibraryChrome* chrome() const { return chrome_; }
    // The timeline's column (or its place in the one column).
    QWidget* timeline() const { return timeline_; }
    // Shows these takes at once (the benchmark and tests).
    void showTakes(QList<Capture> takes);

  protected:
    void resizeEvent(QResizeEvent*) override;

  private:
    void rebuild();
    QWidget* buildMain(QWidget* parent);
    QWidget* buildTimeline(QWidget* parent);

    PitchDetailEnv env_;
    QList<Capture> takes_;
    LibraryChrome* chrome_;
    QWidget* body_;
    QWidget* content_ = nullptr;
    QWidget* timeline_ = nullptr;
    bool wide_ = false;
    bool built_ = false;
};

}  // namespace tarvello::app
