#pragma once

// Files dropped onto a dialog's file box or list, taken as if chosen: the drop runs the
// handler that asks the open-file chooser, and the dropped files answer that chooser
// with its own rules. A box's chooser takes one file, so the box takes the first dropped;
// a list's chooser takes several, so the list takes all, in the order dropped. Files that
// the chooser's filter would not show are refused with a message that names them.

#include <QString>
#include <QWidget>
#include <functional>

#include "forms/Wiring.h"

namespace txt::forms {

/// The texts a refused drop shows (UTF-8), each followed by the names refused.
namespace DropMessages {
inline constexpr const char* NotText = "只能添加文本文件(*.txt)：";
inline constexpr const char* NoTextInFolder = "文件夹中没有文本文件(*.txt)：";
}  // namespace DropMessages

/// What a dropped folder gives a list: nothing (it is refused like any file the filter
/// would not show), or the files of it that the filter shows, by name.
enum class DroppedFolders { Refused, AddFiles };

/// Files dropped onto `target` run `chooseFiles`, whose open-file chooser they answer.
void AcceptFileDrops(QWidget& target, std::function<void()> chooseFiles,
                     DroppedFolders folders = DroppedFolders::Refused);

/// Files dropped onto `target` run `handler` of `receiver` (the chooser's button handler).
template <typename Receiver>
void AcceptFileDrops(QWidget& target, Receiver* receiver, void (Receiver::*handler)(),
                     DroppedFolders folders = DroppedFolders::Refused) {
    AcceptFileDrops(
        target, [receiver, handler] { (receiver->*handler)(); }, folders);
}

}  // namespace txt::forms
