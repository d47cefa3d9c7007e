#pragma once

// The question a tool that writes asks about a file whose encoding detection is not sure
// of, before its work starts: the file, a line of it read in each plausible encoding
// ("按GBK：北京 TODO", "按Big5：…"), and the choice of one (确定), of leaving the file as it
// is (跳过) or of stopping the whole work (取消). Shown through User::Current(), so that
// tests answer it.

#include <QDialog>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/convert/UnsureReading.h"

class QPushButton;
class QRadioButton;

namespace txt::forms {

/// What the user answered.
struct ReadingAnswer {
    enum Kind { Picked, Skipped, Cancelled };
    Kind kind = Cancelled;
    int choice = 0;  ///< the index of the reading picked
};

/// The question about one file (the path as shown) with one reading per choice, the first
/// selected. Title "提示", the dialogs' look; Esc and the title bar's close cancel.
class ReadingChooser : public QDialog {
    Q_OBJECT
public:
    ReadingChooser(QWidget* owner, const QString& file, const QStringList& choices, bool offerSkip);

    ReadingAnswer Answer() const { return answer_; }

private:
    void Finish(ReadingAnswer::Kind kind);

    std::vector<QRadioButton*> choices_;
    ReadingAnswer answer_;
};

/// The choice of `candidate` for a file whose first line beyond ASCII reads as `sample` in
/// it: "按GBK：北京 TODO" ("按GBK" when there is no such line).
QString ReadingChoiceText(platform::Encoding candidate, const std::string& sample);

/// Asks, over `owner`, about each file of `unsure` in turn: the readings picked (the files
/// skipped not among them), or nothing when the user cancelled. `offerSkip` is false for a
/// tool of one file, where skipping it is cancelling.
std::optional<std::vector<PickedReading>> AskReadings(QWidget* owner,
                                                      const std::vector<UnsureReading>& unsure,
                                                      bool offerSkip = true);

}  // namespace txt::forms
