/*
 * Binds a take controller to a failure line and a row of record buttons, in a loop: a press calls
 * the controller, and each change it reports runs a refresh that reads its phase and failure and
 * pushes both into the widgets. Both constructors build the widgets first, then add their
 * callbacks, then listen and refresh once. The callbacks hold the controller by reference, so it
 * must outlive them.
 */
#include "widgets/practice/practice_take_row.hpp"

#include "l10n/localization.hpp"
#include "widgets/tv_text.hpp"

#include <QVBoxLayout>

namespace tarvello::app {

PracticeTakeRow::PracticeTakeRow(TrainingTakeController& controller, std::function<QString()> text,
                                 PracticeTakeRowConfig config, QWidget* parent)
    : QWidget(parent) {
    build(config);
    PracticeRecordControls::Config c = controls_->config();
    // The text is asked for at each press, so a take gets the prompt as it stands then; with no
    // function set, the take starts with an empty string.
    c.onRecord = [&controller, text] {
        // Record again from the result starts from the prompt.
        if (controller.phase() == PracticeRecordPhase::result) controller.reset();
        (void)controller.start(text ? text() : QString());
    };
    c.onStop = [&controller] { (void)controller.stopAndHandle(); };
    controls_->setConfig(std::move(c));
    const auto refresh = [this, &controller] {
        present(controller.phase(), controller.failed()
                                        ? trainingTakeFailureText(controller, AppLocalizations::of(this))
                                        : QString());
    };
    listening_ = controller.listen(refresh);
    // Puts up the controller's present state without waiting for its first change.
    refresh();
}

PracticeTakeRow::PracticeTakeRow(PhraseTakeController& controller, PracticeTakeRowConfig config,
                                 QWidget* parent)
    : QWidget(parent) {
    build(config);
    PracticeRecordControls::Config c = controls_->config();
    c.onRecord = [&controller] { (void)controller.start(); };
    c.onStop = [&controller] { (void)controller.stopAndScore(); };
    // One press both leaves the error and begins the next take: retry comes first, then start.
    c.onRetry = [&controller] {
        controller.retry();
        (void)controller.start();
    };
    c.showRetry = true;
    controls_->setConfig(std::move(c));
    const auto refresh = [this, &controller] {
        const AppLocalizations& t = AppLocalizations::of(this);
        const QString failure = controller.error() ? phraseTakeErrorText(*controller.error(), t) : QString();
        present(controller.phase(), failure);
    };
    listening_ = controller.listen(refresh);
    refresh();
}

void PracticeTakeRow::build(PracticeTakeRowConfig config) {
    setObjectName(config.keyPrefix + QStringLiteral("-take-row"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    failure_ = new TvText({.text = QString(),
                           .style = tokens::TvTextStyle{}.withSize(14).withWeight(600),
                           .color = fixedColor(0xFFFF5B5B),
                           .wrap = true,
                           .alignment = Qt::AlignHCenter | Qt::AlignVCenter},
                          this);
    failure_->setObjectName(config.keyPrefix + QStringLiteral("-take-failure"));
    // While hidden, the line and the spacing of 8 below it take no room in the column.
    failure_->hide();
    column->addWidget(failure_);
    PracticeRecordControls::Config c;
    c.onNext = std::move(config.onNext);
    c.nextLabel = std::move(config.nextLabel);
    c.isLast = config.isLast;
    c.keyPrefix = config.keyPrefix;
    controls_ =
        new PracticeRecordControls(std::move(c), config.clock ? *config.clock : Clock::system(), this);
    column->addWidget(controls_);
}

void PracticeTakeRow::present(PracticeRecordPhase phase, const QString& failure) {
    failureText_ = failure;
    failure_->setText(failure);
    failure_->setVisible(!failure.isEmpty());
    // Works on a copy of the current config with only the phase replaced, so the callbacks and
    // labels set at construction survive each change.
    PracticeRecordControls::Config c = controls_->config();
    c.phase = phase;
    controls_->setConfig(std::move(c));
}

QString PracticeTakeRow::failureText() const {
    return failureText_;
}

}  // namespace tarvello::app
