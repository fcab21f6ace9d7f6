#pragma once
// One spoken take inside a practice session: a passage or warm-up read aloud, or free speech,
// recorded, scored and reviewed by the capture screen's live script take, framed by the
// practice scaffold, each saved take reported to the launcher, and a one-row summary at the end.

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "data/prosody/records/live_result.hpp"
#include "data/prosody/scripts/script.hpp"
#include "engine/takes/take_records.hpp"
#include "screens/capture/screen/capture_views.hpp"  // the take's reader, for its QPointer
#include "screens/capture/screen/live_script_take.hpp"
#include "screens/practice_session/practice_session_summary.hpp"

namespace tarvello::app {

class PracticeSessionScaffold;
class SettingsStore;

// Builds the take the screen wraps; the tests hand in a stand-in.
using LiveTakeFactory = std::function<QWidget*(LiveScriptTake::Config config, QWidget* parent)>;

struct ReadingPracticeScreenConfig {
    std::optional<Script> script;  // none: free speech
    SettingsStore* settings = nullptr;
    QString label;
    // Each saved take with its final result; not awaited, its failure is dropped.
    std::function<QFuture<void>(const std::optional<Capture>&, const StitchedResult&)> onSaved;
    std::function<void()> onFinish;
    std::vector<PracticeReward> rewards;
    LiveTakeFactory makeTake;
};

class ReadingPracticeScreen final : public QWidget {
  public:
    explicit ReadingPracticeScreen(ReadingPracticeScreenConfig config, QWidget* parent = nullptr);

    void setRewards(std::vector<PracticeReward> rewards);
    bool recording() const { return recording_; }
    bool reviewing() const { return reviewing_; }
    bool finished() const { return finished_; }
    std::optional<int> lastScore() const { return lastScore_; }
    PracticeSessionScaffold* scaffold() const { return scaffold_; }
    QWidget* take() const { return take_; }

  private:
    void finish();
    void rebuild();
    QString titleText() const;
    QWidget* buildSummary();

    ReadingPracticeScreenConfig config_;
    PracticeSessionScaffold* scaffold_ = nullptr;
    QPointer<QWidget> take_;
    bool finished_ = false;
    bool recording_ = false;
    bool reviewing_ = false;
    bool saved_ = false;  // a take of this session is stored
    std::optional<int> lastScore_;
};

}  // namespace tarvello::app
