#pragma once

#include <QObject>

#include "key_hook.h"

class QInputMethodEvent;
class QWidget;

namespace toolkit::qt {

class KeyHookFilter final : public QObject {
    Q_OBJECT

public:
    // Filters the keys typed into `box` and the text input methods commit there, and turns
    // input methods off in it, so that no text reaches it around the hook. The filter is owned
    // by the box.
    static void Install(QWidget* box, KeyHook hook);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyHookFilter(QWidget* box, KeyHook hook);
    bool Commit(const QInputMethodEvent& event);

    QWidget* box_;
    KeyHook hook_;
    bool forwarding_ = false;
};

}  // namespace toolkit::qt
